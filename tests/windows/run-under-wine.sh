#!/usr/bin/env bash
# Runs a Windows program under Wine, headless: its own prefix, the null
# graphics driver, no Wine chatter. Usage: run-under-wine.sh WINE PREFIX PROGRAM.exe
set -euo pipefail
wine=$1 prefix=$2 program=$3
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/.dokk-ready" ]; then
    mkdir -p "$prefix"
    timeout 600 "$wine" wineboot --init >/dev/null 2>&1
    timeout 120 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # The driver is chosen when the prefix's desktop starts: start it afresh.
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    touch "$prefix/.dokk-ready"
fi
timeout 300 "$wine" "$program"
