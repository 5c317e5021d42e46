#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds dokk.dll for 64-bit Windows on Debian: Qt 5 for Windows from Debian's
# own source (once, into a cache outside the tree), then the module with
# MinGW-w64, and a zip to hand to users.
# Usage: scripts/build-windows.sh [--qt-only]
# The Qt cache: $DOKK_QT_WINDOWS, default ~/.cache/dokk/qt-5.15.8-win64.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

qt_version=5.15.8
# Raised whenever the recipe below changes, so that an older cache is rebuilt.
recipe=1
# The compiler runs that Qt's own log has at the end of a build by this recipe
# (configure's and make's): how far a build is, said while it runs.
qt_compiler_runs=1205
qt_prefix=${DOKK_QT_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/dokk/qt-$qt_version-win64}
marker=$qt_prefix/.dokk-qt-complete
jobs=${DOKK_JOBS:-$(nproc 2>/dev/null || echo 2)}
start=$SECONDS

phase() { printf '== %s (at %ds)\n' "$1" $((SECONDS - start)); }
fail() { echo "error: $1" >&2; exit 1; }
. scripts/progress.sh
# A step whose output goes to LOG only, saying how far it is every 30 s.
logged() { # WHAT LOG HOW_FAR COMMAND...
    local what=$1 log=$2 how_far=$3
    shift 3
    with_progress "$what" "" "$how_far" quietly "$log" "$@"
}
quietly() { # LOG COMMAND...
    local log=$1
    shift
    "$@" >>"$log" 2>&1
}
qt_how_far() {
    local runs
    runs=$(grep -cE '^(x86_64-w64-mingw32-)?(g\+\+|gcc)(-posix)? (.* )?-c ' "$qt_prefix.build.log")
    echo "$runs of about $qt_compiler_runs compiler runs ($((100 * runs / qt_compiler_runs)) %)"
}
last_logged() { # LOG: its last line, shortened
    tail -n 1 "$1" 2>/dev/null | cut -c1-70
}


phase "Packages for the Windows build"
scripts/install-deps.sh windows

qt_complete() {
    [ -f "$marker" ] && [ "$(cat "$marker")" = "qt=$qt_version recipe=$recipe" ] &&
        [ -f "$qt_prefix/lib/cmake/Qt5Widgets/Qt5WidgetsConfig.cmake" ] &&
        [ -f "$qt_prefix/plugins/platforms/qwindows.dll" ]
}

build_qt() {
    local work=$qt_prefix.build log=$qt_prefix.build.log
    rm -rf "$qt_prefix" "$work"
    mkdir -p "$work" "$(dirname "$qt_prefix")"
    : >"$log"
    echo "   Qt's own output goes to $log"

    phase "Qt $qt_version source from Debian"
    scripts/qt-source.sh "$qt_version" "$work" "$log" || exit 1
    (cd "$work" && logged "Qt source: unpack" "$log" "" dpkg-source --no-check -x qtbase-opensource-src_"$qt_version"*.dsc src) ||
        fail "could not unpack Debian's qtbase-opensource-src; see $log"

    phase "Qt: configure for x86_64-w64-mingw32"
    local mkspec=$work/src/mkspecs/win32-g++-posix
    cp -r "$work/src/mkspecs/win32-g++" "$mkspec"
    # The posix-threads compilers: Qt needs std::thread and friends.
    sed -i -e 's/^\(QMAKE_CC *=.*\)gcc$/\1gcc-posix/' -e 's/^\(QMAKE_CXX *=.*\)g++$/\1g++-posix/' \
        -e 's/^\(QMAKE_LINK *=.*\)g++$/\1g++-posix/' -e 's/^\(QMAKE_LINK_C *=.*\)gcc$/\1gcc-posix/' \
        "$mkspec/qmake.conf"
    mkdir -p "$work/build"
    (cd "$work/build" && MAKEFLAGS=-j$jobs logged "Qt: configure" "$log" qt_how_far ../src/configure -prefix "$qt_prefix" \
        -xplatform win32-g++-posix -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
        -release -shared -opensource -confirm-license -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-tabletevent -no-feature-vulkan \
        -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
        -no-icu -no-openssl -no-fontconfig -no-pkg-config -no-direct2d) ||
        fail "Qt's configure failed; see $log"

    phase "Qt: build ($jobs jobs)"
    logged "Qt: build" "$log" qt_how_far make -C "$work/build" -j "$jobs" || fail "Qt's build failed; see $log"
    phase "Qt: install into $qt_prefix"
    logged "Qt: install" "$log" "last_logged $log" make -C "$work/build" install || fail "Qt's install failed; see $log"
    strip "$qt_prefix/bin/qmake" 2>/dev/null || true
    rm -rf "$work"
    # Written last: a cache without it is half-built and gets rebuilt.
    echo "qt=$qt_version recipe=$recipe" >"$marker"
}

if qt_complete; then
    phase "Qt for Windows: cached in $qt_prefix"
else
    [ -e "$qt_prefix" ] && echo "   the cache in $qt_prefix is incomplete or older: rebuilding it"
    build_qt
    qt_complete || fail "Qt for Windows in $qt_prefix lacks its Widgets or windows platform plugin; see $qt_prefix.build.log"
fi
[ "${1:-}" = --qt-only ] && { phase "Done"; exit 0; }

phase "dokk for Windows (build-windows/)"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DDOKK_QT_WINDOWS="$qt_prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DDOKK_WERROR=ON \
    >build-windows.log 2>&1 ||
    { tail -30 build-windows.log; fail "configuring the Windows build failed; see build-windows.log"; }
logged "dokk for Windows" build-windows.log "last_logged build-windows.log" cmake --build build-windows -j "$jobs" ||
    { grep -E 'error|Error' build-windows.log | head -30; fail "the Windows build failed; see build-windows.log"; }
mv build-windows.log build-windows/build.log

phase "Package"
cmake --build build-windows --target package_zip >>build-windows/build.log 2>&1 ||
    fail "packaging failed; see build-windows/build.log"
ls build-windows/dokk-*-win64.zip
phase "Done: build-windows/plugins/dokk.dll"
