# SPDX-License-Identifier: MIT

# Sourced by every script that runs a Windows program under Wine: a private,
# headless prefix (Wine's null graphics driver, no Wine chatter, no Mono or
# Gecko installers), and a step that fails says which it was and shows what
# Wine said. Functions:
#   wine_prefix_make WINE PREFIX   a fresh prefix (any old one is removed)
#   wine_reg ARGS...               "wine reg ARGS"
#   wine_restart                   stops the prefix's server, so that what the
#                                  registry now says holds from the next start
#   wine_windows_build BUILD       the prefix answers Windows 10.0 of that build
#                                  (from 22000: Windows 11), then wine_restart
#   wine_prefix_remove             stops the server and removes the prefix
#   wine_paths QT_BIN              WINEPATH for Qt's and MinGW's runtime DLLs
#   winpath PATH                   the path as a Windows program names it

dokk_wine=${dokk_wine:-wine}
dokk_wineserver=${dokk_wineserver:-wineserver}

winpath() { echo "Z:${1//\//\\}"; }

# Runs a step, its output kept aside; on failure says what failed and shows it.
wine_step() { # WHAT SECONDS COMMAND...
    local what=$1 seconds=$2 log status=0
    shift 2
    log=$(mktemp "${TMPDIR:-/tmp}/dokk-wine-step.XXXXXX")
    timeout "$seconds" "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        local why="status $status"
        [ "$status" -ne 124 ] || why="timed out after $seconds s"
        echo "error: $what failed ($why); Wine said:" >&2
        tail -n 40 "$log" >&2
    fi
    rm -f "$log"
    return "$status"
}

wine_prefix_make() { # WINE PREFIX
    dokk_wine=$1
    dokk_wineserver=$(dirname "$dokk_wine")/wineserver
    [ -x "$dokk_wineserver" ] || dokk_wineserver=wineserver
    export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # Wine's desktop integration writes menus, applications and MIME types
    # under the user's XDG folders: those of the prefix, so that nothing is
    # left in $HOME.
    export XDG_CONFIG_HOME=$WINEPREFIX/xdg/config XDG_DATA_HOME=$WINEPREFIX/xdg/data \
        XDG_CACHE_HOME=$WINEPREFIX/xdg/cache
    unset DISPLAY WAYLAND_DISPLAY
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wine_step "wineboot --init (making the Wine prefix $WINEPREFIX)" 600 "$dokk_wine" wineboot --init || return 1
    wine_reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f || return 1
    wine_restart
}

wine_reg() { wine_step "wine reg $*" 120 "$dokk_wine" reg "$@"; }

# The graphics driver and the DPI are read when the prefix's desktop starts.
wine_restart() {
    "$dokk_wineserver" -k >/dev/null 2>&1 || true
    "$dokk_wineserver" -w >/dev/null 2>&1 || true
}

# Wine 8.0 names no Windows 11, but with no Version of its own configured it
# answers what the machine's registry says, as Windows keeps it: CurrentVersion
# and CurrentBuildNumber. Programs told a Version in AppDefaults still get that.
wine_windows_build() { # BUILD
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
    wine_step "wine reg delete HKCU\Software\Wine /v Version" 120 "$dokk_wine" reg delete 'HKCU\Software\Wine' /v Version /f ||
        true
    wine_reg add "$key" /v CurrentVersion /d 10.0 /f || return 1
    wine_reg add "$key" /v CurrentBuildNumber /d "$1" /f || return 1
    wine_reg add "$key" /v CurrentBuild /d "$1" /f || return 1
    wine_restart
}

wine_prefix_remove() {
    "$dokk_wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}

wine_paths() { # QT_BIN
    local mingw_runtime
    mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    export WINEPATH="$(winpath "$1");$(winpath "$mingw_runtime");$(winpath /usr/x86_64-w64-mingw32/lib)"
}
