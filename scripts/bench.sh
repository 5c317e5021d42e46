#!/usr/bin/env bash
# Builds and runs the benchmarks in full: an alert against its floor, the cheap
# events, the plain list of pending tabs, loading, and memory over 1,000,000
# events. Extra arguments go to Google Benchmark (e.g. --benchmark_filter=alert).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDOKK_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" --target bench_dokk bench_host_memory
build-bench/bench/bench_dokk "$@"
build-bench/bench/bench_host_memory
