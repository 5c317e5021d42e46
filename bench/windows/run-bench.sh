#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs the Windows benchmarks on the real dokk.dll under Wine, headless, in a
# private prefix that it makes and removes (Wine's own taskbar object): the
# alerts against their floors; dokk's conversion of an icon against Qt's in
# instructions, under callgrind (the benchmark's own process: Wine's server,
# which makes the icons' objects for both alike, runs uncounted); then the
# first load of the dokk.dll in the zip users get (stripped), each in a fresh
# process.
# Usage: run-bench.sh BUILD-WINDOWS-FOLDER [ROUNDS [FIRST-LOAD-ROUNDS]]
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine-prefix.sh"
build=$(cd "$1" && pwd) rounds=${2:-41} load_rounds=${3:-21}
# Where scripts/build-windows.sh keeps the Qt it built.
qt=${DOKK_QT_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/dokk/qt-5.15.8-win64}
# 64-bit Wine: Debian's "wine" alone looks for a 32-bit part it may not have.
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/dokk-bench-wine.XXXXXX")
trap wine_prefix_remove EXIT
wine_prefix_make "$wine" "$prefix"

wine_paths "$qt/bin"
export QT_PLUGIN_PATH=$(winpath "$qt/plugins") QT_QPA_PLATFORM=windows
output=$prefix/bench.txt
timeout 900 "$wine" "$build/bench/windows/bench_windows.exe" "$(winpath "$build/plugins/dokk.dll")" "$rounds" \
    >"$output" 2>&1 || { cat "$output"; echo "error: the Windows benchmark failed" >&2; exit 1; }
cat "$output"

# The two conversions in instructions: N and 2N of each, dumped in turn (dokk's
# at N, Qt's at N, dokk's at 2N, Qt's at 2N); one conversion is the
# difference over N.
if command -v valgrind >/dev/null; then
    counted=$prefix/callgrind n=200
    mkdir -p "$counted"
    if timeout 900 valgrind --tool=callgrind --trace-children=yes --trace-children-skip='*wineserver*' \
        --instr-atstart=no --callgrind-out-file="$counted/out.%p" "$wine" \
        "$build/bench/windows/bench_windows.exe" "$(winpath "$build/plugins/dokk.dll")" --count-conversions "$n" \
        >"$output" 2>&1; then
        dumps=$(ls "$counted"/out.*.1 2>/dev/null | head -1)
        dumps=${dumps%.1}
        totals() { sed -n 's/^totals: \([0-9]*\).*/\1/p' "$dumps.$1"; }
        if [ -n "$dumps" ] && [ -e "$dumps.4" ]; then
            awk -v d1="$(totals 1)" -v q1="$(totals 2)" -v d2="$(totals 3)" -v q2="$(totals 4)" -v n="$n" 'BEGIN {
                d = (d2 - d1) / n; q = (q2 - q1) / n
                printf "  in instructions (callgrind, the process alone): iconToHicon %.0f, qt_pixmapToWinHICON %.0f\n", d, q
                printf "  iconToHicon / qt_pixmapToWinHICON by instructions %6.3f    goal: at most 1.0: %s\n", d / q,
                    d <= q ? "met" : "missed" }'
        else
            echo "  (no instructions counted: callgrind wrote no dumps of the conversions)"
        fi
    else
        echo "  (no instructions counted: the run under callgrind failed)"
        tail -5 "$output"
    fi
else
    echo "  (no instructions counted: valgrind not found)"
fi

# The dll as users get it: out of the zip.
zip=$(ls "$build"/dokk-*-win64.zip)
mkdir -p "$prefix/package"
(cd "$prefix/package" && cmake -E tar xf "$zip")
dll=$(ls "$prefix"/package/*/dokk.dll)
echo "  (first load: $(basename "$zip")'s dokk.dll, $(stat -c %s "$dll") bytes; the unstripped one $(stat -c %s "$build/plugins/dokk.dll"))"
timeout 900 "$wine" "$build/bench/windows/bench_first_load_windows.exe" "$(winpath "$dll")" \
    "$(winpath "$build/bench/windows/dokk-bench-trivial.dll")" \
    "$(winpath "$build/bench/windows/dokk-bench-trivial-linked.dll")" "$load_rounds" >"$output" 2>&1 ||
    { cat "$output"; echo "error: the Windows first-load benchmark failed" >&2; exit 1; }
cat "$output"
