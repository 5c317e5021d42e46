#!/usr/bin/env bash
# Sets everything up and runs every test: the unit and plugin tests, the
# example scenarios and the main program's own tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

echo "== Build and test (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== What the Windows checks covered"
grep -hE "^(Windows API conformance|[0-9]+ checks|[0-9]+ sources checked)" build/Testing/Temporary/LastTest.log
