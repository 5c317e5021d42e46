#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs the module's Windows suite under Wine, headless, in a private prefix that
# it sets up (null graphics driver, the recording taskbar registered under the
# shell's class id) and removes at the end. The suite runs once as Windows 10,
# its overlay checks again in a host with Qt's high-DPI scaling on, its version
# test as Vista, 7, 8 and 8.1, and its DPI test at 144 dpi, without and with
# Qt's scaling.
# Usage: run-module-suite.sh WINE PREFIX SUITE.exe DOKK.dll RECORDER.dll QT_BIN QT_PLUGINS
set -euo pipefail
wine=$1 prefix=$2 suite=$3 module=$4 recorder=$5 qt_bin=$6 qt_plugins=$7
source "$(dirname "$0")/../../scripts/wine-prefix.sh"
[ -n "${DOKK_KEEP_PREFIX:-}" ] || trap wine_prefix_remove EXIT

wine_prefix_make "$wine" "$prefix"
# Wine reads the class registration from the machine's classes only.
clsid='HKLM\Software\Classes\CLSID\{56FDF344-FD6D-11d0-958A-006097C9A090}\InprocServer32'
wine_reg add "$clsid" /ve /d "$(winpath "$recorder")" /f
wine_reg add "$clsid" /v ThreadingModel /d Both /f
wine_restart

wine_paths "$qt_bin"
export QT_PLUGIN_PATH=$(winpath "$qt_plugins")
export DOKK_PLUGIN_PATH=$(winpath "$module") DOKK_RECORDER=$(winpath "$recorder")
export DOKK_BADGE_PICTURES=$(winpath "$(cd "$(dirname "$0")/../data/badges" && pwd)")
export QT_QPA_PLATFORM=windows
name=$(basename "$suite")

# Without a console Qt Test writes to the debugger: the results go to a file.
results=$prefix/results.txt
# Each run's heading names the Windows as its users do ("Windows 8.1", not
# Wine's "win81"), with what else differs (the DPI, Qt's scaling); its
# results follow under it.
at_dpi=
windows_name() { # WINE_VERSION
    case "$1" in
    vista) echo Vista ;;
    win81) echo 8.1 ;;
    *) echo "${1#win}" ;;
    esac
}
run_as() { # VERSION EXPECTED [TEST FUNCTION ...]
    wine_reg add "HKCU\\Software\\Wine\\AppDefaults\\$name" /v Version /d "$1" /f
    echo "== as Windows $(windows_name "$1")$at_dpi${DOKK_QT_SCALING:+, with Qt high-DPI scaling on ($DOKK_QT_SCALING)}"
    rm -f "$results"
    local status=0 version=$2
    shift 2
    DOKK_EXPECT_WINVER=$version timeout 600 "$wine" "$suite" -o "$(winpath "$results"),txt" "$@" \
        >/dev/null 2>&1 || status=$?
    [ -f "$results" ] && cat "$results"
    [ -f "$results" ] || echo "error: the suite did not start (status $status); Qt or the MinGW runtime not found?" >&2
    return $status
}
overlay_checks="alertSetsTheMessageIconAndReadingClearsIt buttonCreatedRestoresWhatDokkSet overlayFollowsTheDpi
    countedBadgeIsTheReferencePicture badgeRemadeOnDpiChange badgePutBackOnSettingChange"
DOKK_EXPECT_BUILD=18362 run_as win10 0xc0
# A host with Qt's high-DPI scaling on, at 96 dpi with Qt scaling by 1.5:
# the overlay stays 16 px.
DOKK_QT_SCALING=1.5 run_as win10 0xc0 $overlay_checks
for version in vista:0x80 win7:0x90 win8:0xa0 win81:0xb0; do
    run_as "${version%%:*}" "${version##*:}" versionAndAttach
done
# Windows 11 22H2, which Wine 8.0 does not name: no Version of Wine's own,
# and the machine's registry says it, as Windows keeps it.
run_as_registry_build() { # BUILD [TEST FUNCTION ...]
    local build=$1 status=0
    shift
    wine_step "wine reg delete AppDefaults" 120 "$wine" reg delete "HKCU\\Software\\Wine\\AppDefaults\\$name" /f || true
    wine_windows_build "$build"
    echo "== as Windows 11, build $build (told through the registry)"
    rm -f "$results"
    DOKK_EXPECT_WINVER=0xc0 DOKK_EXPECT_BUILD=$build timeout 600 "$wine" "$suite" -o "$(winpath "$results"),txt" \
        "$@" >/dev/null 2>&1 || status=$?
    [ -f "$results" ] && cat "$results"
    return $status
}
run_as_registry_build 22621 versionAndAttach settingsReadAsTheRunningWindowsReadsThem
run_as_registry_build 26100 versionAndAttach settingsReadAsTheRunningWindowsReadsThem
# 150 % display scaling: the overlay must come at 24 px.
wine_reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f
wine_restart
at_dpi=", at 144 dpi (LogPixels)"
DOKK_EXPECT_DPI=144 run_as win10 0xc0 overlayFollowsTheDpi countedBadgeIsTheReferencePicture badgeRemadeOnDpiChange \
    badgePutBackOnSettingChange glomLevelFromTheRegistry
# (the alert's own check asks for 16 px, which is 96 dpi's)
DOKK_EXPECT_DPI=144 DOKK_QT_SCALING=screen run_as win10 0xc0 buttonCreatedRestoresWhatDokkSet overlayFollowsTheDpi \
    countedBadgeIsTheReferencePicture badgeRemadeOnDpiChange
