#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Proves the Windows build's first-time path on a fresh Debian 12, not on this
# machine, whose apt may hold the source entry already: debootstraps a
# minimal Debian 12 into build-install-proof/root (from the mirror that this
# machine's debian.sources names), gives it the apt sources a fresh Debian 12
# has (debian.sources, binaries only) and no package lists, and runs
# scripts/qt-source.sh in it. It must add the deb-src entry, run apt-get
# update, and fetch Qt's source; run again, it must find the source offered
# and change nothing. Not part of scripts/test.sh: it downloads about 110 MB
# and takes a few minutes. Needs root (debootstrap, chroot).
# Usage: scripts/prove-install.sh [--keep]   (--keep: leave the root for a look)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh install-proof

work=$PWD/build-install-proof
root=$work/root
qt_version=$(sed -n 's/^qt_version=//p' scripts/build-windows.sh)
mirror=$(sed -n 's/^URIs: //p' /etc/apt/sources.list.d/debian.sources | head -n 1)
[ -n "$mirror" ] || { echo "error: no URIs in /etc/apt/sources.list.d/debian.sources" >&2; exit 1; }
fail() { echo "error: $1" >&2; exit 1; }
mounted=()
cleanup() { # [--keep]
    local point
    for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || true; done
    # Never removed while something is still mounted in it.
    if mountpoint -q "$root/proc" 2>/dev/null; then
        echo "error: $root/proc is still mounted: $root is left as it is" >&2
        return
    fi
    [ "${1:-}" = --keep ] || rm -rf "$root"
}
trap 'cleanup "${keep:-}"' EXIT
keep=${1:-}

echo "== A fresh Debian 12 in $root (debootstrap, minbase, $mirror)"
rm -rf "$root"
mkdir -p "$work"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; fail "debootstrap failed; see $work/debootstrap.log"; }
# Its apt as a fresh Debian 12 has it: debian.sources with binaries only, for
# the same suites as this machine's, and no package lists yet.
rm -f "$root/etc/apt/sources.list" "$root/etc/apt/sources.list.d/"*
sed -e 's/^Types: deb-src$/Types: deb/' /etc/apt/sources.list.d/debian.sources >"$root/etc/apt/sources.list.d/debian.sources"
grep -q '^Types: deb-src' "$root/etc/apt/sources.list.d/debian.sources" && fail "the root's sources name source packages"
rm -rf "$root/var/lib/apt/lists"/*
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mkdir -p "$root/dokk/scripts"
cp scripts/qt-source.sh scripts/package-lock.sh scripts/progress.sh "$root/dokk/scripts/"

echo "== First run: the source entry is added, apt-get update runs, Qt's source comes"
chroot "$root" /dokk/scripts/qt-source.sh "$qt_version" /tmp/qt-source /tmp/qt-source.log | tee "$work/first.log" ||
    { tail -30 "$root/tmp/qt-source.log"; fail "scripts/qt-source.sh failed on a fresh Debian 12"; }
grep -q "adding /etc/apt/sources.list.d/dokk-src.sources" "$work/first.log" || fail "the first run added no source entry"
grep -q "apt-get update, with the new entry" "$work/first.log" || fail "the first run ran no apt-get update"
grep -qx 'Types: deb-src' "$root/etc/apt/sources.list.d/dokk-src.sources" || fail "dokk-src.sources names no source packages"
ls "$root/tmp/qt-source/qtbase-opensource-src_$qt_version"*.dsc >/dev/null || fail "no Qt $qt_version source came"
echo "   $(cd "$root/tmp/qt-source" && ls qtbase-opensource-src_"$qt_version"*.dsc) and its files fetched"

echo "== Second run: the source is offered, nothing is added or updated"
rm -rf "$root/tmp/qt-source"
before=$(stat -c %Y "$root/etc/apt/sources.list.d/dokk-src.sources")
chroot "$root" /dokk/scripts/qt-source.sh "$qt_version" /tmp/qt-source /tmp/qt-source.log | tee "$work/second.log" ||
    fail "scripts/qt-source.sh failed the second time"
! grep -qE "adding|apt-get update" "$work/second.log" || fail "the second run changed the apt sources again"
[ "$(stat -c %Y "$root/etc/apt/sources.list.d/dokk-src.sources")" = "$before" ] || fail "dokk-src.sources was written again"
ls "$root/tmp/qt-source/qtbase-opensource-src_$qt_version"*.dsc >/dev/null || fail "no Qt source the second time"
echo "the first-time path holds on a fresh Debian 12"
