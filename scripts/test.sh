#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Sets everything up and runs every test: in build/, the unit, plugin and
# main program tests, the example scenarios and the Windows conformance checks
# on the simulated Windows; a smoke run of the benchmarks; the Windows build
# (dokk.dll and its zip) with its suite and conformance checks under Wine; the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer; and
# the fuzzer (its regression cases, then DOKK_FUZZ_SECONDS, default 60).
# The faults of tests/mutants/ are scripts/mutants.sh's, not run here.
set -euo pipefail
cd "$(dirname "$0")/.."

# Shows the lines of a log that a pattern picks, and fails when there are
# none: a reworded line must not pass for a check that ran.
show() { # PATTERN WHAT FILE...
    local pattern=$1 what=$2
    shift 2
    grep -hE "$pattern" "$@" || { echo "error: no $what in $*; has its wording changed?" >&2; exit 1; }
}

scripts/install-deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

echo "== Build and test (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DDOKK_BENCHMARKS=ON -DDOKK_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Benchmarks, smoke run (scripts/bench.sh runs them in full)"
DOKK_BENCH_EVENTS=10000 build/bench/bench_dokk --benchmark_min_time=0.001 >build/bench-smoke.log 2>&1 ||
    { cat build/bench-smoke.log; echo "error: the benchmarks failed" >&2; exit 1; }
show "^Ratios from this run" "ratios" build/bench-smoke.log >/dev/null
grep -A6 "^Ratios from this run" build/bench-smoke.log
build/bench/bench_host_memory --smoke
build/bench/bench_first_load --smoke

echo "== The Windows module (build-windows/): dokk.dll built with MinGW-w64, its suite under Wine"
phase_start=$SECONDS
scripts/build-windows.sh
ctest --test-dir build-windows --output-on-failure
show "^(== as Windows|== at|Totals:|QINFO|SKIP)" "Windows suite results" build-windows/Testing/Temporary/LastTest.log
echo "== What the Windows conformance checks covered (the simulated Windows in build/, Wine in build-windows/)"
for log in build/Testing/Temporary/LastTest.log build-windows/Testing/Temporary/LastTest.log; do
    show "^(Windows API conformance|[0-9]+ checks)" "conformance summary" "$log"
done
echo "(the Windows module took $((SECONDS - phase_start)) s)"

echo "== The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DDOKK_SANITIZE=ON \
    -DDOKK_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzzing host call sequences (build-fuzz/)"
scripts/fuzz.sh "${DOKK_FUZZ_SECONDS:-60}"
