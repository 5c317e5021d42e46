#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Sets everything up and runs dokk-host, the host stand-in, on its built-in
# example (examples/tour.scn, or the scenario given): it prints every Windows
# call the plugin makes and draws the taskbar.
# Usage: scripts/run-example.sh [SCENARIO] [dokk-host's options]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

# A build folder the test command made keeps its tests: switching them off
# here would leave ctest running test programs built before.
testing=()
[ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target dokk dokk-host
QT_QPA_PLATFORM=offscreen build/host/dokk-host --png build/taskbar.png "$@"
echo "The taskbar at the end, as Windows shows it at the primary monitor's scaling, pixel for pixel: build/taskbar.png"
