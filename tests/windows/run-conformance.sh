#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs the conformance program, cross-built against the real Windows API,
# under Wine in a private headless prefix that it makes and removes.
# Usage: run-conformance.sh WINE PREFIX WINCONFORMANCE.exe
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine-prefix.sh"
wine=$1 prefix=$2 program=$3
# Wine runs with a home of its own, empty: whatever it leaves there, it would
# leave in a user's $HOME, and the run fails on it.
home=$(mktemp -d "${TMPDIR:-/tmp}/dokk-wine-home.XXXXXX")
export HOME=$home
at_end() {
    [ -n "${DOKK_KEEP_PREFIX:-}" ] || wine_prefix_remove
    rm -rf "$home"
}
trap at_end EXIT
wine_prefix_make "$wine" "$prefix"
# Wine 8.0's prefix says Windows 7 unless told: the program checks Windows 10's answers.
wine_reg add 'HKCU\Software\Wine' /v Version /d win10 /f
wine_restart
echo "== as Windows 10"
timeout 300 "$wine" "$program"
# Windows 11 23H2, told through the registry as Windows keeps it.
wine_windows_build 22631
echo "== as Windows 11, build 22631"
DOKK_EXPECT_BUILD=22631 timeout 300 "$wine" "$program"
left=$(cd "$home" && find . -mindepth 1 | sort | head -n 5)
[ -z "$left" ] || { echo "error: Wine left in \$HOME: $(echo $left)" >&2; exit 1; }
