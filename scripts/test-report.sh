# SPDX-License-Identifier: MIT

# Sourced by test.sh (and by its own test, tests/test_report.sh), not run:
# reads what each phase of the test command printed and says how it went.
#   ctest_counts LOG [REGEX [-v]]   "PASSED FAILED" of the ctest results in LOG,
#                                   of the tests whose names REGEX matches
#                                   (with -v: does not match); "" when none ran
#   under_headings LOG              each "== as Windows ..." heading of a ctest
#                                   log (LastTest.log) with its verdict (Qt
#                                   Test's totals, the conformance checks), under
#                                   the name of its test
#   report_row VERDICT WHAT COUNT SECONDS LOG    one row of the summary, kept;
#                                   VERDICT is passed, FAILED or "not run"
#   report_summary SECONDS          the summary of every row, and the closing
#                                   line; fails when a row failed

# ctest's line of one result: "12/50 Test #7: name ....   Passed    0.1 sec".
ctest_counts() { # LOG [REGEX [-v]]
    local log=$1 regex=${2:-.} invert=${3:-}
    awk -v regex="$regex" -v invert="$invert" '
        match($0, /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /) {
            rest = substr($0, RLENGTH + 1)
            name = rest; sub(/ .*/, "", name)
            picked = name ~ regex
            if (invert == "-v") picked = !picked
            if (!picked) next
            ran++
            if (rest ~ / Passed +[0-9.]+ sec/) passed++; else failed++
        }
        END { if (ran) printf "%d %d\n", passed, failed }' "$log"
}

under_headings() { # LOG
    awk '
        function close_heading() { if (heading != "" && !said) print "    " heading ": no result"; heading = "" }
        match($0, /^[0-9]+\/[0-9]+ Testing: /) { close_heading(); test = substr($0, RLENGTH + 1); next }
        /^== as Windows/ { close_heading(); if (test != "") print "  " test ":"; test = ""
                           heading = substr($0, 4); said = 0; next }
        heading != "" && /^Totals: / { sub(/^Totals: /, ""); sub(/, [0-9]+ blacklisted.*/, "")
                                       print "    " heading ": " $0; said = 1; next }
        heading != "" && /^[0-9]+ checks, [0-9]+ failed/ { print "    " heading ": " $0; said = 1; next }
        heading != "" && /^FAIL!/ { print "      " $0 }
        /^<end of output>/ { close_heading() }
        END { close_heading() }' "$1"
}

report_verdicts=() report_whats=() report_counts=() report_times=() report_logs=()

report_row() { # VERDICT WHAT COUNT SECONDS LOG
    report_verdicts+=("$1") report_whats+=("$2") report_counts+=("$3") report_times+=("$4")
    report_logs+=("$5")
}

report_summary() { # SECONDS
    local i passed=0 failed=0 skipped=0 time
    echo
    echo "== Summary"
    printf '  %-7s %-50s %-42s %s\n' "verdict" "phase" "count" "time"
    for i in "${!report_verdicts[@]}"; do
        time=-
        [ -z "${report_times[i]}" ] || time=$(elapsed "${report_times[i]}")
        printf '  %-7s %-50s %-42s %s\n' "${report_verdicts[i]}" "${report_whats[i]}" "${report_counts[i]:--}" "$time"
        case "${report_verdicts[i]}" in
        passed) passed=$((passed + 1)) ;;
        "not run") skipped=$((skipped + 1)) ;;
        *)
            failed=$((failed + 1))
            [ -z "${report_logs[i]}" ] || echo "          read: ${report_logs[i]}"
            ;;
        esac
    done
    echo "Total time: $(elapsed "$1")"
    echo "Phases: $passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
}
