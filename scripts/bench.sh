#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each briefly; every benchmark prints its ratio
# against its reference implementation.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
for benchmark in build/bench/bench/*Benchmark; do
  echo "== ${benchmark##*/}"
  "$benchmark" --benchmark_min_time="${LUMARO_BENCH_MIN_TIME:-0.2}"
done
