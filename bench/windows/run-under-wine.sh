#!/usr/bin/env bash
# Runs the Windows benchmark on the real dokk.dll under Wine, headless, in a
# private prefix that it makes and removes (null graphics driver, Wine's own
# taskbar object). Usage: run-under-wine.sh BUILD-WINDOWS-FOLDER [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd) rounds=${2:-41}
qt=${DOKK_QT_WINDOWS:-$HOME/.cache/dokk/qt-5.15.8-win64}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
prefix=$(mktemp -d "${TMPDIR:-/tmp}/dokk-bench-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
winpath() { echo "Z:${1//\//\\}"; }
cleanup() { "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$prefix"; }
trap cleanup EXIT

timeout 600 "$wine" wineboot --init >/dev/null 2>&1
timeout 120 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w >/dev/null 2>&1 || true

mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="$(winpath "$qt/bin");$(winpath "$mingw_runtime");$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(winpath "$qt/plugins") QT_QPA_PLATFORM=windows
output=$prefix/bench.txt
timeout 900 "$wine" "$build/bench/windows/bench_windows.exe" "$(winpath "$build/plugins/dokk.dll")" "$rounds" \
    >"$output" 2>&1 || { cat "$output"; echo "error: the Windows benchmark failed" >&2; exit 1; }
cat "$output"
