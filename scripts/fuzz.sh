#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds the fuzzer of host call sequences (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), replays the committed regression cases and fuzzes
# for SECONDS (default 60) from the committed seeds and the example scenarios.
# Usage: scripts/fuzz.sh [SECONDS] [--workers N]
#        scripts/fuzz.sh --coverage   (which of the product's lines and branches
#                                      the committed corpus and examples reach, per file)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60 workers=1 coverage=
while [ $# -gt 0 ]; do
    case "$1" in
    --coverage) coverage=1 ;;
    --workers) workers=$2; shift ;;
    *) seconds=$1 ;;
    esac
    shift
done

if [ -n "$coverage" ]; then
    scripts/install-deps.sh coverage
    CC=clang CXX=clang++ cmake -S . -B build-coverage -DCMAKE_BUILD_TYPE=Debug -DDOKK_FUZZ=ON \
        -DDOKK_COVERAGE=ON -DBUILD_TESTING=ON >/dev/null
    cmake --build build-coverage -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_hostcalls
    rm -rf build-coverage/profiles
    mkdir -p build-coverage/profiles
    # Each input played once, as the fuzzer plays it; every process writes its own profile.
    QT_QPA_PLATFORM=offscreen DOKK_SIM_WINVER= DOKK_SIM_FAIL= \
        LLVM_PROFILE_FILE="$PWD/build-coverage/profiles/%p-%m.profraw" \
        build-coverage/tests/fuzz/fuzz_hostcalls -detect_leaks=0 tests/fuzz/corpus/* examples/*.scn \
        tests/scenarios/*.scn tests/fuzz/regressions/* >build-coverage/replay.log 2>&1 ||
        { tail -20 build-coverage/replay.log; echo "error: an input fails" >&2; exit 1; }
    llvm-profdata-14 merge -sparse build-coverage/profiles/*.profraw -o build-coverage/corpus.profdata
    echo "== What the committed corpus and the examples reach of the product's code"
    llvm-cov-14 report build-coverage/plugins/libdokk.so -instr-profile=build-coverage/corpus.profdata \
        sdk plugin taskbar settings | sed "s|$PWD/||"
    exit 0
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOKK_WERROR=ON \
    -DDOKK_SANITIZE=ON -DDOKK_FUZZ=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-fuzz -j "${DOKK_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target fuzz_hostcalls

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
# The dictionary, made from the scenario language's tables.
DOKK_FUZZ_WRITE_DICTIONARY=build-fuzz/fuzz.dict "$fuzzer" >/dev/null 2>&1 ||
    { echo "error: the fuzzer could not write its dictionary" >&2; exit 1; }
log=build-fuzz/fuzz.log
# Leaks are the sanitized test suite's business: libFuzzer's own leak check
# rescans the heap after most inputs and would slow the run forty-fold.
parallel=()
[ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")
if ! (cd build-fuzz && "../$fuzzer" -max_total_time="$seconds" -timeout=30 -detect_leaks=0 \
        -dict=fuzz.dict -artifact_prefix=artifacts/ "${parallel[@]}" \
        corpus ../tests/fuzz/corpus ../examples ../tests/scenarios) >"$log" 2>&1; then
    tail -60 "$log"
    [ "$workers" -gt 1 ] && tail -n 30 build-fuzz/fuzz-*.log
    echo "error: the fuzzer found a fault; the input is in build-fuzz/artifacts/" >&2
    exit 1
fi
if [ "$workers" -gt 1 ]; then
    grep -h "DONE" build-fuzz/fuzz-*.log | sed 's/^/  /'
    if ls build-fuzz/artifacts | grep -q .; then
        echo "error: artifacts in build-fuzz/artifacts/" >&2
        exit 1
    fi
else
    grep -E "^Done [0-9]+ runs" "$log" || { echo "error: no 'Done ... runs' in $log; has libFuzzer's wording changed?" >&2; exit 1; }
fi
