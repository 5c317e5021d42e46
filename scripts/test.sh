#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Sets everything up and runs every test, phase by phase: in build/, the unit,
# plugin and main program tests, the example scenarios and the Windows
# conformance checks on the simulated Windows; a smoke run of the benchmarks;
# the Windows build (dokk.dll and its zip) with its suite and conformance
# checks under Wine; the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer; and the fuzzer (its regression cases, then
# DOKK_FUZZ_SECONDS, default 60). Each phase's output goes to the terminal and
# to build-logs/PHASE.log; a phase silent for 30 s says how far it is. A
# failing phase does not stop the others; at the end a summary gives each
# phase's count, verdict and time, names the log of any that failed, and the
# command fails if one did.
# The faults of tests/mutants/ are scripts/mutants.sh's, not run here.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/progress.sh
. scripts/test-report.sh

jobs=${DOKK_JOBS:-$(nproc 2>/dev/null || echo 2)}
export QT_QPA_PLATFORM=offscreen

# Shows the lines of a log that a pattern picks, and fails when there are
# none: a reworded line must not pass for a check that ran.
show() { # PATTERN WHAT FILE...
    local pattern=$1 what=$2
    shift 2
    grep -hE "$pattern" "$@" || { echo "error: no $what in $*; has its wording changed?" >&2; exit 1; }
}

# The phases, each run as a process of its own (so that `set -e` holds in it).
phase_deps() {
    scripts/install-deps.sh test
}

phase_build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DDOKK_BENCHMARKS=ON \
        -DDOKK_WERROR=ON >/dev/null
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
}

phase_bench() {
    [ -x build/bench/bench_dokk ] || { echo "error: build/ has no benchmarks: its build failed" >&2; exit 1; }
    echo "(A \"goal: ... missed\" line says that a speed or memory goal of docs/benchmarks.md was"
    echo " missed in this short run; it does not fail the run. Only a benchmark that fails does.)"
    # Instructions counted over 256 and 512 iterations, not scripts/bench.sh's 4096 and 8192.
    DOKK_BENCH_COUNTED=256 build/bench/bench_dokk --benchmark_min_time=0.001 >build/bench-smoke.log 2>&1 ||
        { cat build/bench-smoke.log; echo "error: the benchmarks failed" >&2; exit 1; }
    show "^Ratios from this run" "ratios" build/bench-smoke.log >/dev/null
    sed -n '/^Ratios from this run/,$p' build/bench-smoke.log
    build/bench/bench_plugin_memory --smoke
    build/bench/bench_host_memory --smoke
    build/bench/bench_first_load --smoke
}

phase_windows() {
    scripts/build-windows.sh
    echo "== The Windows suite and conformance checks under Wine (build-windows/)"
    ctest --test-dir build-windows --output-on-failure
    echo "== Each Windows version, under Wine"
    local log=build-windows/Testing/Temporary/LastTest.log
    show "^== as Windows" "Windows versions" "$log" >/dev/null
    under_headings "$log"
    echo "== What the Windows conformance checks covered (the simulated Windows in build/, Wine in build-windows/)"
    for log in build/Testing/Temporary/LastTest.log build-windows/Testing/Temporary/LastTest.log; do
        show "^(Windows API conformance|[0-9]+ checks)" "conformance summary" "$log"
    done
}

phase_asan() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DDOKK_SANITIZE=ON \
        -DDOKK_WERROR=ON >/dev/null
    cmake --build build-asan -j "$jobs"
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

phase_fuzz() {
    scripts/fuzz.sh "${DOKK_FUZZ_SECONDS:-60}"
}

if [ "${1:-}" = --phase ]; then
    "phase_$2"
    exit 0
fi

# How far the phase whose output goes to $phase_log is: ctest's tests done
# and those still running, the build's percentage, or the fuzzer's runs.
how_far() {
    local last
    last=$(grep -aE '^ *([0-9]+/[0-9]+ +Test +#|Start +[0-9]+: )|^\[ *[0-9]+%\]|^== ' "$phase_log" | tail -n 1)
    case "$last" in
    "== Fuzzing for"*)
        local runs
        runs=$(grep -aoE '^#[0-9]+' build-fuzz/fuzz.log 2>/dev/null | tail -n 1)
        echo "fuzzing, ${runs:-#0} runs"
        ;;
    "["*) echo "building, ${last%%]*}]" ;;
    *Test*#* | *Start*)
        awk '
            match($0, /^ *Start +[0-9]+: /) { name = substr($0, RLENGTH + 1); running[name] = 1; next }
            match($0, /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /) {
                split($1, far, "/"); done = far[1]; total = far[2]
                name = substr($0, RLENGTH + 1); sub(/ .*/, "", name); delete running[name]
            }
            END {
                list = ""
                for (name in running) list = list (list == "" ? "" : ", ") name
                printf "%d of %d tests done%s\n", done, total, list == "" ? "" : "; running: " list
            }' "$phase_log"
        ;;
    *) ;;
    esac
}

started=$SECONDS
# Where the phases' logs go, and what runs a phase: this script, unless the
# summary's own test (tests/test_report.sh) puts stand-ins in its place.
logs=${DOKK_TEST_LOGS:-build-logs}
runner=${DOKK_TEST_PHASE_RUNNER:-$0}
mkdir -p "$logs"

# Runs one phase: its output to the terminal and to its log, its time kept.
phase_status=0 phase_seconds=0 phase_log=
run_phase() { # KEY TITLE
    phase_log=$logs/$1.log
    echo
    echo "== $2"
    : >"$phase_log"
    local begun=$SECONDS
    phase_status=0
    with_progress "$2" "$phase_log" how_far tee_phase "$1" || phase_status=$?
    phase_seconds=$((SECONDS - begun))
}
tee_phase() { # KEY
    bash "$runner" --phase "$1" 2>&1 | tee -a "$phase_log"
}

# One row, from a phase's status and what its counts say; a phase's time is
# given on its first row only.
timed_log=
row_of() { # WHAT COUNT
    local verdict=passed seconds=$phase_seconds
    [ "$phase_status" -eq 0 ] || verdict=FAILED
    [ "$timed_log" != "$phase_log" ] || seconds=
    timed_log=$phase_log
    report_row "$verdict" "$1" "$2" "$seconds" "$phase_log"
}
# "30 tests, all passed" or "28 of 30 tests passed, 2 failed".
tests_said() { # "PASSED FAILED" NOUN
    local passed=${1% *} failed=${1#* }
    if [ "$failed" -eq 0 ]; then
        echo "$passed $2, all passed"
    else
        echo "$passed of $((passed + failed)) $2 passed, $failed failed"
    fi
}

run_phase deps "Dependencies (scripts/install-deps.sh test)"
installed=$(sed -nE 's/^Installing (.*) \(to .*/\1/p' "$phase_log" | head -n 1)
row_of "Dependencies" "$([ -n "$installed" ] && echo "installed: $installed" | cut -c1-42 || echo "nothing missing")"

run_phase build "Build and test (build/)"
build_status=$phase_status
unit=$(ctest_counts "$phase_log" '^example_' -v)
examples=$(ctest_counts "$phase_log" '^example_')
if [ -z "$unit$examples" ]; then
    row_of "Unit, plugin and program tests (build/)" "the build failed: no test ran"
    report_row "not run" "Example scenarios (build/)" "" "" ""
else
    unit=${unit:-0 0} examples=${examples:-0 0}
    # A failure that no test shows is the build's or ctest's own: the first row's.
    phase_status=$((${unit#* } != 0 || (build_status != 0 && ${examples#* } == 0)))
    row_of "Unit, plugin and program tests (build/)" "$(tests_said "$unit" tests)"
    phase_status=$((${examples#* } != 0))
    row_of "Example scenarios (build/)" "$(tests_said "$examples" examples)"
fi

run_phase bench "Benchmarks, smoke run (scripts/bench.sh runs them in full)"
missed=$(grep -c "goal: .*: missed" "$phase_log" || true)
met=$(grep -c "goal: .*: met" "$phase_log" || true)
row_of "Benchmarks, smoke run" "$((met + missed)) goals: $met met, $missed missed (no failure)"

run_phase windows "The Windows module (build-windows/): dokk.dll built with MinGW-w64, its suite under Wine"
windows_status=$phase_status
if grep -q "^== Done: build-windows/plugins/dokk.dll" "$phase_log"; then
    phase_status=0
    row_of "Windows build (dokk.dll and its zip)" "built"
    phase_status=$windows_status
    counts=$(ctest_counts "$phase_log")
    versions=$(grep -c "^    as Windows" "$phase_log" || true)
    row_of "Windows suite and conformance under Wine" \
        "$(tests_said "${counts:-0 1}" tests) ($versions Windows runs)"
else
    row_of "Windows build (dokk.dll and its zip)" "not built"
    report_row "not run" "Windows suite and conformance under Wine" "" "" ""
fi

run_phase asan "The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
counts=$(ctest_counts "$phase_log")
row_of "The whole suite under ASan and UBSan (build-asan/)" \
    "$([ -n "$counts" ] && tests_said "$counts" tests || echo "the build failed: no test ran")"

run_phase fuzz "Fuzzing host call sequences (build-fuzz/)"
fuzz_status=$phase_status
cases=$(sed -nE 's/^== Replaying ([0-9]+) regression case.*/\1/p' "$phase_log")
if grep -q "^all regression cases pass" "$phase_log"; then
    phase_status=0
    row_of "The fuzzer's regression cases" "$cases cases, all pass"
    phase_status=$fuzz_status
    runs=$(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 runs in \2 s, nothing found/p' "$phase_log")
    row_of "Fuzzing for ${DOKK_FUZZ_SECONDS:-60} s" "${runs:-a fault found (build-fuzz/artifacts/)}"
else
    row_of "The fuzzer's regression cases" "${cases:+$cases cases, one fails again}"
    report_row "not run" "Fuzzing for ${DOKK_FUZZ_SECONDS:-60} s" "" "" ""
fi

report_summary $((SECONDS - started))
