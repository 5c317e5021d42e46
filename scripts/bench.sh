#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds and runs every benchmark in full: on the simulated Windows, an alert
# against its floors and its parts, the cheap events, pending tabs, the growth
# with tabs and windows, the shell calls per counted alert, loading and its
# parts and the native event filter, timed and, for the ratios held to goals,
# counted in instructions under callgrind; the plugin's own heap over
# 1,000,000 events; the first load and attach in fresh processes, timed and
# counted; dokk-host's memory after 10,000 and 1,000,000 events; and, under
# Wine, the real dokk.dll against its native floors, and the first load of the
# packaged (stripped) dokk.dll in fresh processes. Each goal is printed beside
# its figure, met or missed; docs/benchmarks.md says what each measures.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=alert).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8 # the machine is shared
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDOKK_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j "$jobs" --target bench_dokk bench_plugin_memory bench_host_memory bench_first_load
echo "== On the simulated Windows (build-bench/, Release)"
build-bench/bench/bench_dokk "$@"
echo "== The plugin's own heap over a long session"
build-bench/bench/bench_plugin_memory
echo "== First load and attach, each in a fresh process"
build-bench/bench/bench_first_load
echo "== dokk-host's memory"
build-bench/bench/bench_host_memory
echo "== The real module on a real Win32: dokk.dll under Wine (build-windows/)"
scripts/build-windows.sh >/dev/null
bench/windows/run-bench.sh build-windows
