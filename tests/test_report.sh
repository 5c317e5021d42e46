#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# scripts/test.sh's summary, with stand-ins for its phases: each case prints
# what a phase prints (ctest's results, the Windows module's, the fuzzer's)
# and ends as that phase would; the summary must give each phase its count
# and verdict, name the log of one that failed, and fail the command then.
# A silent phase must say how far it is. Nothing is built or run.
# Usage: tests/test_report.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dokk-report-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in phases: what each prints comes from $work/CASE/KEY.out, its
# status from $work/CASE/KEY.status (0 without one), a silence from KEY.sleep.
cat >"$work/phases.sh" <<'EOF'
key=$2 dir=$DOKK_TEST_CASE
[ -f "$dir/$key.sleep" ] && sleep "$(cat "$dir/$key.sleep")"
[ -f "$dir/$key.out" ] && cat "$dir/$key.out"
exit "$(cat "$dir/$key.status" 2>/dev/null || echo 0)"
EOF

ctest_lines() { # PASSED-NAMES... -- FAILED-NAMES...
    local n=0 failed=0 name total=0
    for name in "$@"; do [ "$name" = -- ] || total=$((total + 1)); done
    for name in "$@"; do
        [ "$name" != -- ] || { failed=1; continue; }
        n=$((n + 1))
        echo "      Start $n: $name"
        if [ "$failed" -eq 0 ]; then
            printf '%2d/%d Test #%d: %s ........   Passed    0.02 sec\n' "$n" "$total" "$n" "$name"
        else
            printf '%2d/%d Test #%d: %s ........***Failed    0.02 sec\n' "$n" "$total" "$n" "$name"
        fi
    done
}

# A run where every phase passes, as the files of CASE hold it.
passing_case() { # CASE
    local dir=$work/$1
    mkdir -p "$dir"
    ctest_lines tst_sdk tst_dokkhost example_tour example_counting >"$dir/build.out"
    cat >"$dir/bench.out" <<'EOF'
  repeated alert / its floor                  4.03     goal: at most 1.3: missed
  alert with the count shown / without        0.42     goal: at most 1.5: met
EOF
    { echo "== Done: build-windows/plugins/dokk.dll (at 16s)"; ctest_lines dll_exports conformance_wine
      echo "== Each Windows version, under Wine"
      echo "    as Windows 10: 162 checks, 0 failed"; echo "    as Windows 8.1: 3 passed, 0 failed, 0 skipped"; } >"$dir/windows.out"
    ctest_lines tst_sdk tst_dokkhost >"$dir/asan.out"
    printf '== Replaying 29 regression case(s)\nall regression cases pass\n== Fuzzing for 60s\nDone 9531 runs in 61 second(s)\n' \
        >"$dir/fuzz.out"
}

# Runs the summary on CASE; its output in $work/CASE.log, its status returned.
summary_of() { # CASE
    local status=0
    (cd "$source_dir" && DOKK_TEST_CASE=$work/$1 DOKK_TEST_LOGS=$work/$1/logs DOKK_TEST_PHASE_RUNNER=$work/phases.sh \
        DOKK_PROGRESS_SECONDS=${progress:-30} bash scripts/test.sh) >"$work/$1.log" 2>&1 || status=$?
    return "$status"
}

expect() { # CASE WHAT PATTERN: the summary of CASE has a line that PATTERN (grep -E) matches
    if ! sed -n '/^== Summary/,$p' "$work/$1.log" | grep -qE -- "$3"; then
        echo "FAIL: $1: $2: no line matches: $3"
        sed -n '/^== Summary/,$p' "$work/$1.log" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}
expect_status() { # CASE WANTED GOT
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: the command's status is $3, not $2"
        failures=$((failures + 1))
    fi
}

# Every phase passes.
passing_case all-pass
status=0; summary_of all-pass || status=$?
expect_status all-pass 0 "$status"
expect all-pass "unit tests counted apart from the examples" '^  passed +Unit, plugin and program tests \(build/\) +2 tests, all passed'
expect all-pass "the examples" '^  passed +Example scenarios \(build/\) +2 examples, all passed'
expect all-pass "the benchmarks' goals, missed ones no failure" '^  passed +Benchmarks, smoke run +2 goals: 1 met, 1 missed \(no failure\)'
expect all-pass "the Windows build" '^  passed +Windows build \(dokk.dll and its zip\) +built'
expect all-pass "the Windows versions" '^  passed +Windows suite and conformance under Wine +2 tests, all passed \(2 Windows runs\)'
expect all-pass "the sanitized suite" '^  passed +The whole suite under ASan and UBSan \(build-asan/\) +2 tests, all passed'
expect all-pass "the regression cases" "^  passed +The fuzzer's regression cases +29 cases, all pass"
expect all-pass "the fuzz runs" '^  passed +Fuzzing for 60 s +9531 runs in 61 s, nothing found'
expect all-pass "nothing to install" '^  passed +Dependencies +nothing missing'
expect all-pass "a phase's time on its first row only" '^  passed +Example scenarios \(build/\) +2 examples, all passed +-$'
expect all-pass "the total time" '^Total time: [0-9]+ s$'
expect all-pass "the closing count" '^Phases: 9 passed, 0 failed, 0 skipped$'

# One unit test fails: its row fails and names its log; the examples' does not.
passing_case unit-fails
ctest_lines tst_sdk example_tour -- tst_dokkhost >"$work/unit-fails/build.out"
echo 8 >"$work/unit-fails/build.status"
printf 'Installing valgrind (to build dokk and run every test)\n  done\n' >"$work/unit-fails/deps.out"
status=0; summary_of unit-fails || status=$?
expect_status unit-fails 1 "$status"
expect unit-fails "the failing tests counted" '^  FAILED +Unit, plugin and program tests \(build/\) +1 of 2 tests passed, 1 failed'
expect unit-fails "the log to read" "^ +read: $work/unit-fails/logs/build.log\$"
expect unit-fails "the examples still pass" '^  passed +Example scenarios \(build/\) +1 examples, all passed'
expect unit-fails "what was installed" '^  passed +Dependencies +installed: valgrind '
expect unit-fails "the closing count" '^Phases: 8 passed, 1 failed, 0 skipped$'

# An example fails: its row, not the unit tests'.
passing_case example-fails
ctest_lines tst_sdk example_tour -- example_counting >"$work/example-fails/build.out"
echo 8 >"$work/example-fails/build.status"
status=0; summary_of example-fails || status=$?
expect_status example-fails 1 "$status"
expect example-fails "the unit tests pass" '^  passed +Unit, plugin and program tests'
expect example-fails "the example fails" '^  FAILED +Example scenarios \(build/\) +1 of 2 examples passed, 1 failed'

# The build fails before any test: no count, and the examples not run.
passing_case build-fails
echo "error: a compiler error" >"$work/build-fails/build.out"
echo 2 >"$work/build-fails/build.status"
echo 1 >"$work/build-fails/bench.status"
status=0; summary_of build-fails || status=$?
expect_status build-fails 1 "$status"
expect build-fails "no test ran" '^  FAILED +Unit, plugin and program tests \(build/\) +the build failed: no test ran'
expect build-fails "the examples not run" '^  not run +Example scenarios'
expect build-fails "the benchmarks fail" '^  FAILED +Benchmarks, smoke run'
expect build-fails "the closing count" '^Phases: 6 passed, 2 failed, 1 skipped$'

# The suite under Wine fails after the build: the build's row passes.
passing_case wine-fails
{ echo "== Done: build-windows/plugins/dokk.dll (at 16s)"; ctest_lines dll_exports -- windows_module_suite; } \
    >"$work/wine-fails/windows.out"
echo 8 >"$work/wine-fails/windows.status"
status=0; summary_of wine-fails || status=$?
expect_status wine-fails 1 "$status"
expect wine-fails "the build passes" '^  passed +Windows build'
expect wine-fails "the suite fails" '^  FAILED +Windows suite and conformance under Wine +1 of 2 tests passed, 1 failed'
expect wine-fails "the log to read" "^ +read: $work/wine-fails/logs/windows.log\$"

# A regression case fails again: fuzzing does not run.
passing_case regression-fails
printf '== Replaying 29 regression case(s)\nerror: a regression case fails again\n' >"$work/regression-fails/fuzz.out"
echo 1 >"$work/regression-fails/fuzz.status"
status=0; summary_of regression-fails || status=$?
expect_status regression-fails 1 "$status"
expect regression-fails "the cases fail" "^  FAILED +The fuzzer's regression cases +29 cases, one fails again"
expect regression-fails "the fuzzing not run" '^  not run +Fuzzing for 60 s'

# The sanitized suite fails.
passing_case asan-fails
ctest_lines tst_sdk -- tst_dokkhost >"$work/asan-fails/asan.out"
echo 8 >"$work/asan-fails/asan.status"
status=0; summary_of asan-fails || status=$?
expect_status asan-fails 1 "$status"
expect asan-fails "the sanitized suite fails" '^  FAILED +The whole suite under ASan and UBSan \(build-asan/\) +1 of 2 tests passed, 1 failed'

# A phase silent for longer than the progress interval says how far it is.
passing_case silent
{ echo "      Start 1: tst_sdk"; echo "      Start 2: tst_dokkhost"
  echo " 1/2 Test #1: tst_sdk ........   Passed    0.02 sec"; } >"$work/silent/asan.out"
# The silence comes after what it printed: the stand-in prints, then waits.
cat >"$work/silent-phases.sh" <<'EOF'
key=$2 dir=$DOKK_TEST_CASE
[ -f "$dir/$key.out" ] && cat "$dir/$key.out"
[ "$key" = asan ] && sleep 4
exit 0
EOF
status=0
(cd "$source_dir" && DOKK_TEST_CASE=$work/silent DOKK_TEST_LOGS=$work/silent/logs \
    DOKK_TEST_PHASE_RUNNER=$work/silent-phases.sh DOKK_PROGRESS_SECONDS=2 bash scripts/test.sh) \
    >"$work/silent.log" 2>&1 || status=$?
if ! grep -qE '^   \.\.\. The whole suite under AddressSanitizer.*: 1 of 2 tests done; running: tst_dokkhost, [0-9]+ s so far$' \
    "$work/silent.log"; then
    echo "FAIL: silent: no progress line that says how far the sanitized suite is"
    sed 's/^/    /' "$work/silent.log" | grep -v '^    [ 0-9]*/' | tail -n 20
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the summary failed"
    exit 1
fi
echo "the summary holds in every case"
