#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Downloads Debian's source of Qt's base module (qtbase-opensource-src) of
# VERSION into FOLDER, for build-windows.sh. Source packages come from the
# mirror and suites of the binaries: where apt offers no such source, as on a
# fresh Debian 12 whose apt sources name binaries only, it adds a deb-src
# entry made from debian.sources, /etc/apt/sources.list.d/dokk-src.sources,
# and runs apt-get update once; later runs find the source offered and change
# nothing. What apt says goes to LOG. scripts/prove-install.sh runs this on a
# fresh Debian 12 of its own (docs/windows-build.md).
# Usage: scripts/qt-source.sh VERSION FOLDER LOG
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/package-lock.sh"
. "$here/progress.sh"
version=$1 folder=$2 log=$3
sources=${DOKK_APT_SOURCES:-/etc/apt/sources.list.d}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
fail() { echo "error: $1" >&2; exit 1; }
quietly() { # LOG COMMAND...
    local log=$1
    shift
    "$@" >>"$log" 2>&1
}
last_logged() { tail -n 1 "$log" 2>/dev/null | cut -c1-70; }
offered() {
    apt-get source --print-uris qtbase-opensource-src 2>/dev/null | grep -q "qtbase-opensource-src_$version"
}

if ! offered; then
    [ -f "$sources/debian.sources" ] ||
        fail "no $sources/debian.sources to take the mirror from; add a deb-src entry for qtbase-opensource-src by hand"
    echo "   apt offers no Qt $version source: adding $sources/dokk-src.sources, a deb-src entry for debian.sources' mirror"
    sed -e 's/^Types: deb$/Types: deb-src/' "$sources/debian.sources" | $sudo tee "$sources/dokk-src.sources" >/dev/null
    wait_for_package_lock || exit 1
    echo "   apt-get update, with the new entry"
    with_progress "apt-get update" "" last_logged quietly "$log" $sudo apt-get update -q ||
        fail "apt-get update with the source entry failed; see $log"
    offered || fail "Debian's mirror offers no qtbase-opensource-src $version; see $log"
fi
mkdir -p "$folder"
cd "$folder"
with_progress "Qt source: download" "" last_logged quietly "$log" apt-get source --download-only qtbase-opensource-src ||
    fail "could not fetch Debian's qtbase-opensource-src; see $log"
ls qtbase-opensource-src_"$version"*.dsc >/dev/null 2>&1 ||
    fail "apt-get source fetched no qtbase-opensource-src_$version*.dsc; see $log"
