#!/usr/bin/env bash
# Installs the Debian packages that building and testing dokk need, the missing
# ones only. Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

packages=(cmake make g++ qtbase5-dev qtbase5-dev-tools)
if [ "${1:-run}" = test ]; then
    # The Windows cross compiler and Wine hold the simulated Windows to the real
    # API; clang brings libFuzzer and the sanitizer runtimes.
    packages+=(g++-mingw-w64-x86-64 wine wine64 clang libclang-rt-14-dev libbenchmark-dev)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "error: could not install ${missing[*]}; the tests cannot run without them" >&2
    exit 1
fi
