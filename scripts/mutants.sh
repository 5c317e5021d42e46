#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Proves the tests: applies each fault in tests/mutants/ (a one-line patch of
# the product) to a copy of the sources, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer (a fault may be a use after free that runs on
# quietly otherwise), and runs the unit, plugin and program tests and the
# examples. Every fault must make something fail;
# one that passes everything is reported as surviving. The working tree is
# never touched. Usage: scripts/mutants.sh [--share K/N] [PATCH ...]
# --share K/N tries the K-th of N shares of the faults (every N-th, from the
# K-th, in the order of their names), in a work folder of its own, so that
# the N shares run side by side and together try every fault once.
# DOKK_MUTANT_JOBS sets the build's and the tests' parallel jobs (default:
# every core; give each share its part when they run side by side).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
share=
if [ "${1:-}" = --share ]; then
    share=${2:-}
    shift 2 || { echo "error: --share takes K/N, such as 1/4" >&2; exit 2; }
fi
work=$root/build-mutants
if [ -n "$share" ]; then
    [[ "$share" =~ ^([1-9][0-9]*)/([1-9][0-9]*)$ ]] && [ "${BASH_REMATCH[1]}" -le "${BASH_REMATCH[2]}" ] ||
        { echo "error: --share takes K/N with 1 <= K <= N, such as 1/4; found '$share'" >&2; exit 2; }
    share_k=${BASH_REMATCH[1]} share_n=${BASH_REMATCH[2]}
    work=$root/build-mutants-$share_k-of-$share_n
fi
jobs=${DOKK_MUTANT_JOBS:-$(nproc 2>/dev/null || echo 2)}
# One time limit a test, without a fault and with one: under the sanitizers
# tst_dokkhost alone takes minutes, and a limit it always overruns would
# count as a kill of every fault.
timeout=${DOKK_MUTANT_TIMEOUT:-900}
scripts/install-deps.sh test >/dev/null

mkdir -p "$work"
rm -rf "$work/src"
git ls-files -z | (mkdir -p "$work/src" && xargs -0 cp --parents -t "$work/src")
export QT_QPA_PLATFORM=offscreen
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DDOKK_SANITIZE=ON >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
ctest --test-dir "$work/build" -j "$jobs" -E memcheck --timeout "$timeout" >/dev/null ||
    { echo "error: the tests fail without any fault; mend that first" >&2; exit 1; }

patches=("$@")
[ ${#patches[@]} -gt 0 ] || patches=(tests/mutants/*.patch)
if [ -n "$share" ]; then
    mine=()
    for i in "${!patches[@]}"; do
        [ $((i % share_n)) -ne $((share_k - 1)) ] || mine+=("${patches[$i]}")
    done
    patches=("${mine[@]}")
    echo "share $share_k of $share_n: ${#patches[@]} fault(s), in $work"
fi
killed=0 survived=0
for patch in "${patches[@]}"; do
    name=$(basename "$patch" .patch)
    (cd "$work/src" && patch -p1 -s <"$root/$patch")
    verdict=survived
    if ! cmake --build "$work/build" -j "$jobs" >"$work/$name.build.log" 2>&1; then
        verdict="killed (it does not build)"
    elif ! ctest --test-dir "$work/build" -j "$jobs" -E memcheck --timeout "$timeout" >"$work/$name.log" 2>&1; then
        # A test that ran out of time is named as such: it says less than a failure.
        failed=$(grep -E '^\s+[0-9]+ - ' "$work/$name.log" | sed -E 's/^\s+[0-9]+ - //; s/ \(Failed\)//; s/ \(Timeout\)/ (timeout)/' |
            paste -sd, -)
        verdict="killed by $failed"
    fi
    (cd "$work/src" && patch -p1 -R -s <"$root/$patch")
    printf '%-32s %s\n' "$name" "$verdict"
    if [ "$verdict" = survived ]; then survived=$((survived + 1)); else killed=$((killed + 1)); fi
done
cmake --build "$work/build" -j "$jobs" >/dev/null
echo "$killed killed, $survived surviving"
[ "$survived" -eq 0 ]
