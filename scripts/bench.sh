#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each briefly: every program runs its benchmarks in
# several interleaved repetitions and prints each ratio against its reference implementation, or
# each latency's p50 and p99, as the median of the repetitions with their range.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
for benchmark in build/bench/bench/*Benchmark; do
  echo "== ${benchmark##*/}"
  "$benchmark" --benchmark_min_time="${LUMARO_BENCH_MIN_TIME:-0.2}"
done
