#pragma once

// The figures the latency benchmarks print against their budgets: the p50 and p99 of the costs
// measured one by one, in microseconds, also set as the benchmark's counters.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

namespace lumaro::bench {

// The value below which the given fraction of the costs lies (nearest rank, rounded down).
inline double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

struct LatencyFigures {
  double p50 = 0;
  double p99 = 0;
};

inline LatencyFigures recordLatencyFigures(benchmark::State& state,
                                           const std::vector<double>& costs) {
  const LatencyFigures figures{percentile(costs, 0.50), percentile(costs, 0.99)};
  state.counters["p50_us"] = figures.p50;
  state.counters["p99_us"] = figures.p99;
  return figures;
}

}  // namespace lumaro::bench
