#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Installs the Debian packages that building and testing dokk need, the missing
# ones only, with one line per step; apt's own output is shown only when it fails.
# While another package manager holds Debian's package lock, it waits for it,
# up to two minutes.
# Usage: scripts/install-deps.sh [run|test|windows|bench|coverage|install-proof]
set -euo pipefail
. "$(dirname "$0")/package-lock.sh"

what=${1:-run}
packages=(cmake make g++ qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools)
why="to build dokk with its translations, and dokk-host"
case "$what" in
run) ;;
test)
    # The Windows cross compiler and Wine hold the simulated Windows to the real
    # API and run the module's Windows suite; clang brings libFuzzer and the
    # sanitizer runtimes; valgrind checks the icon conversion's memory reads
    # and counts the benchmarks' instructions (its header too, with callgrind);
    # the settings page's texts are measured in DejaVu Sans.
    packages+=(g++-mingw-w64-x86-64 wine wine64 clang libclang-rt-14-dev libbenchmark-dev valgrind
               dpkg-dev fonts-dejavu-core)
    why="to build dokk and run every test" ;;
windows)
    # Qt for Windows is built from Debian's own source with the cross compiler.
    packages+=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev xz-utils perl python3)
    why="to build Qt and dokk for Windows" ;;
bench)
    # valgrind's callgrind counts instructions, which the machine's load does not move.
    packages+=(libbenchmark-dev valgrind g++-mingw-w64-x86-64 wine wine64 dpkg-dev)
    why="to build and run the benchmarks" ;;
coverage)
    # llvm-profdata and llvm-cov read what the fuzzer's corpus reached.
    packages+=(clang libclang-rt-14-dev llvm-14)
    why="to measure the fuzzer corpus's coverage" ;;
install-proof)
    # A fresh Debian 12 in a folder, for the Windows build's first-time path.
    packages=(debootstrap)
    why="to prove the Windows build's first-time path on a fresh Debian 12" ;;
*)
    echo "usage: scripts/install-deps.sh [run|test|windows|bench|coverage|install-proof]" >&2
    exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]} ($why)" >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/dokk-apt.XXXXXX.log")
echo "Installing ${missing[*]} ($why)"
wait_for_package_lock
echo "  updating the package lists"
if ! $sudo apt-get update -q >"$log" 2>&1; then
    cat "$log"
    echo "error: apt-get update failed (output above, also in $log)" >&2
    exit 1
fi
wait_for_package_lock
echo "  installing ${#missing[@]} package(s) and what they need"
# apt-get waits for the lock itself should another take it from here on.
if ! $sudo apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout="$package_lock_seconds" \
        "${missing[@]}" >>"$log" 2>&1; then
    tail -40 "$log"
    echo "error: could not install ${missing[*]}; the whole log is in $log" >&2
    exit 1
fi
rm -f "$log"
echo "  done"
