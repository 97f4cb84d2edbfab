#pragma once

// The figures the latency benchmarks print against their budgets: the p50 and p99 of the costs
// measured one by one in a repetition, in microseconds, set as the benchmark's counters; after
// all repetitions, the median of each with its range.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Repetitions.h"

namespace lumaro::bench {

// The value below which the given fraction of the costs lies (nearest rank, rounded down).
inline double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

inline void recordLatencyFigures(benchmark::State& state, const std::vector<double>& costs) {
  state.counters["p50_us"] = percentile(costs, 0.50);
  state.counters["p99_us"] = percentile(costs, 0.99);
  state.counters["samples"] = static_cast<double>(costs.size());
}

// "<what> over R repetitions of N samples: p50 ... us (range), p99 ... us (range); median p99 /
// <budget> us budget = ...", or nothing when the benchmark did not run.
inline void printLatencyFigures(const RepetitionReporter& reporter, std::string_view benchmark,
                                const char* what, double budgetMicroseconds) {
  const Spread p50 = reporter.spread(benchmark, "p50_us");
  const Spread p99 = reporter.spread(benchmark, "p99_us");
  const Spread samples = reporter.spread(benchmark, "samples");
  if (p99.count == 0) {
    return;
  }
  std::printf(
      "%s over %zu repetitions of %.0f samples, median (range): p50 %s us, p99 %s us; median "
      "p99 / %g us budget = %.3f\n",
      what, p99.count, samples.median, spreadText(p50, "%.2f").c_str(),
      spreadText(p99, "%.2f").c_str(), budgetMicroseconds, p99.median / budgetMicroseconds);
}

}  // namespace lumaro::bench
