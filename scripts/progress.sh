# SPDX-License-Identifier: MIT

# Sourced by test.sh and build-windows.sh, not run: a long step that prints
# nothing says every 30 s (DOKK_PROGRESS_SECONDS) what runs, how far it is and
# the time so far, so that a silent terminal is never a hung one. Functions:
#   elapsed SECONDS                       "45 s", "2 min 05 s"
#   with_progress WHAT WATCHED HOW_FAR COMMAND...
#       runs COMMAND; whenever the file WATCHED has not grown for 30 s (with
#       WATCHED empty: every 30 s, for a step whose output goes elsewhere),
#       prints "   ... WHAT: HOW FAR, TIME so far", HOW FAR being what the
#       command HOW_FAR prints (nothing: left out). Returns COMMAND's status.

elapsed() { # SECONDS
    if [ "$1" -ge 60 ]; then
        printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
    else
        printf '%d s' "$1"
    fi
}

with_progress() { # WHAT WATCHED HOW_FAR COMMAND...
    local what=$1 watched=$2 how_far=$3
    shift 3
    local every=${DOKK_PROGRESS_SECONDS:-30} begun
    begun=$(date +%s)
    (
        # Ends with the step at once: a sleep in the background is waited
        # for, and a signal breaks off the wait.
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        size=-1 quiet_since=$begun nap=
        while sleep 1 & nap=$! && wait "$nap"; do
            now=$(date +%s)
            if [ -n "$watched" ]; then
                grown=$(stat -c %s "$watched" 2>/dev/null || echo 0)
                if [ "$grown" != "$size" ]; then
                    size=$grown quiet_since=$now
                    continue
                fi
            fi
            [ $((now - quiet_since)) -ge "$every" ] || continue
            far=$($how_far 2>/dev/null | head -n 1) || far=
            echo "   ... $what: ${far:+$far, }$(elapsed $((now - begun))) so far"
            quiet_since=$now
        done
    ) &
    local watcher=$! status=0
    "$@" || status=$?
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    return "$status"
}
