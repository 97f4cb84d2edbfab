#pragma once

// Repeated runs of a benchmark program and the figures they print. One run of a comparison or a
// latency varies with what else the machine does, so every program runs its benchmarks several
// times, the repetitions of all its benchmarks in a random interleaved order (so that a slow
// moment of the machine falls on both sides of a comparison), and prints each figure as the
// median of the repetitions with their range. The table shows the medians only.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::bench {

// Repetitions of every benchmark unless the command line gives --benchmark_repetitions.
inline constexpr int kDefaultRepetitions = 7;

// The median of some values (the mean of the middle two for an even count) and their range.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
  std::size_t count = 0;
};

inline Spread spreadOf(std::vector<double> values) {
  if (values.empty()) {
    return {};
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  const double median =
      values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back(), values.size()};
}

// The spread with every figure multiplied by the factor (a change of unit).
inline Spread scaled(Spread spread, double factor) {
  spread.median *= factor;
  spread.low *= factor;
  spread.high *= factor;
  return spread;
}

// "median (low-high)" with the given printf format for each number.
inline std::string spreadText(const Spread& spread, const char* format) {
  auto number = [format](double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  return number(spread.median) + " (" + number(spread.low) + "-" + number(spread.high) + ")";
}

// Keeps every repetition's counters (items per second among them) by benchmark and shows the
// table of medians.
class RepetitionReporter : public benchmark::ConsoleReporter {
 public:
  RepetitionReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        if (run.error_occurred) {
          shown.push_back(run);
          continue;
        }
        auto& byCounter = repetitions_[run.run_name.function_name];
        for (const auto& [name, counter] : run.counters) {
          byCounter[name].emplace_back(run.repetition_index, counter.value);
        }
      } else if (run.aggregate_name == "median") {
        shown.push_back(run);
      }
    }
    if (!shown.empty()) {
      ConsoleReporter::ReportRuns(shown);
    }
  }

  // The counter's value in each repetition of the benchmark, in the order of the repetitions.
  std::vector<double> values(std::string_view benchmark, std::string_view counter) const {
    const auto found = repetitions_.find(std::string(benchmark));
    if (found == repetitions_.end()) {
      return {};
    }
    const auto values = found->second.find(std::string(counter));
    if (values == found->second.end()) {
      return {};
    }
    auto indexed = values->second;
    std::sort(indexed.begin(), indexed.end());
    std::vector<double> ordered;
    for (const auto& [index, value] : indexed) {
      ordered.push_back(value);
    }
    return ordered;
  }

  Spread spread(std::string_view benchmark, std::string_view counter) const {
    return spreadOf(values(benchmark, counter));
  }

  // The ratio of two benchmarks' counters, repetition by repetition.
  Spread ratio(std::string_view numerator, std::string_view denominator,
               std::string_view counter) const {
    const auto over = values(numerator, counter);
    const auto under = values(denominator, counter);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(over.size(), under.size()); ++i) {
      if (under[i] > 0) {
        ratios.push_back(over[i] / under[i]);
      }
    }
    return spreadOf(std::move(ratios));
  }

 private:
  // Benchmark -> counter -> (repetition, value).
  std::map<std::string, std::map<std::string, std::vector<std::pair<int, double>>>> repetitions_;
};

// Runs the program's benchmarks into the reporter: kDefaultRepetitions interleaved repetitions
// unless the command line asks otherwise. False when the command line is not understood.
inline bool runRepeated(int argc, char** argv, RepetitionReporter& reporter) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=" + std::to_string(kDefaultRepetitions);
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  const bool given = std::any_of(argv + 1, argv + argc, [](const char* argument) {
    return std::string_view(argument).starts_with("--benchmark_repetitions");
  });
  if (!given) {
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    return false;
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace lumaro::bench
