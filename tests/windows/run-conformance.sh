#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs the conformance program, cross-built against the real Windows API,
# under Wine in a private headless prefix that it makes and removes.
# Usage: run-conformance.sh WINE PREFIX WINCONFORMANCE.exe
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine-prefix.sh"
wine=$1 prefix=$2 program=$3
[ -n "${DOKK_KEEP_PREFIX:-}" ] || trap wine_prefix_remove EXIT
wine_prefix_make "$wine" "$prefix"
timeout 300 "$wine" "$program"
