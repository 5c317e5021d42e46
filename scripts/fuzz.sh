#!/usr/bin/env bash
# Builds the fuzzer of host call sequences (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), replays the committed regression cases and fuzzes
# for SECONDS (default 60) from the committed seeds and the example scenarios.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDOKK_SANITIZE=ON -DDOKK_FUZZ=ON -DDOKK_WINDOWS_CHECKS=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_hostcalls

export QT_QPA_PLATFORM=offscreen DOKK_SIM_WINVER= DOKK_SIM_FAIL=
# Fast unwinding keeps runs quick; the suppressions match on the frames it finds.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A small quarantine and short allocation stacks: every input allocates afresh
# (images, widgets), and a large quarantine turns each allocation into new
# pages. A use after free within the last few megabytes is still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=8:malloc_context_size=4}"
fuzzer=build-fuzz/tests/fuzz/fuzz_hostcalls

shopt -s nullglob
regressions=(tests/fuzz/regressions/*)
if [ ${#regressions[@]} -gt 0 ]; then
    echo "== Replaying ${#regressions[@]} regression case(s)"
    "$fuzzer" -detect_leaks=0 "${regressions[@]}" >build-fuzz/regressions.log 2>&1 ||
        { tail -40 build-fuzz/regressions.log; echo "error: a regression case fails again" >&2; exit 1; }
    echo "all regression cases pass"
fi

echo "== Fuzzing for ${seconds}s"
mkdir -p build-fuzz/corpus build-fuzz/artifacts
log=build-fuzz/fuzz.log
# Leaks are the sanitized test suite's business: libFuzzer's own leak check
# rescans the heap after most inputs and would slow the run forty-fold.
if ! "$fuzzer" -max_total_time="$seconds" -timeout=30 -detect_leaks=0 -dict=tests/fuzz/fuzz.dict \
        -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus tests/fuzz/corpus examples >"$log" 2>&1; then
    tail -60 "$log"
    echo "error: the fuzzer found a fault; the input is in build-fuzz/artifacts/" >&2
    exit 1
fi
grep -E "^Done [0-9]+ runs" "$log"
