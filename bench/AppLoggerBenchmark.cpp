// The diagnostic logger beside spdlog's asynchronous file logger, both writing the same lines:
// the cost of one write on the caller's thread (bursts shorter than spdlog's queue, timed on
// the caller alone), and the sustained rate of lines reaching the file (an encrypted segment
// for ours: every record is sealed and appended under the folder lock with its own open and
// close, the crash guarantee; spdlog appends through a buffered stream). Prints the ratios, each
// the median of the repetitions with its range.

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/X25519.h"
#include "Platform/system_log/FailureReporter.h"
#include "bench/Repetitions.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int burstLength = 256;      // well inside spdlog's queue of 8192
constexpr int bursts = 100;           // fixed: the untimed flushes would dominate the run
constexpr int sustainedLength = 512;  // lines per timed run that must reach the file

// Lines of the application's shape, none of them folded.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 1024; ++i) {
      std::string line = "HID PRESS button=up phase=press source=bluetooth profile=3 press_id=";
      line += std::to_string(100000 + i);
      made.push_back(std::move(line));
    }
    return made;
  }();
  return lines;
}

// A fresh folder, removed with its contents at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumaro-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Prints the logger's problems, except the retirement notices that a run expects.
class PrintingFailureReporter final : public lumaro::platform::FailureReporter {
 public:
  void report(std::string_view text) override {
    if (!text.starts_with("encrypted_log_retention ")) {
      std::fprintf(stderr, "logger failure: %.*s\n", static_cast<int>(text.size()), text.data());
    }
  }
};

std::unique_ptr<kestrune::AppLogger> makeAppLogger(const fs::path& folder) {
  static lumaro::platform::SystemRandomSource random;
  static const auto recipient = *lumaro::platform::X25519PrivateKey::generate(random);
  static const lumaro::SystemClock clock;
  static PrintingFailureReporter reporter;
  // The logger's own thread, as the application makes it.
  static lumaro::ThreadWorkQueue queue{std::string(kestrune::AppLogger::queueLabel)};
  kestrune::AppLogger::Configuration configuration(
      queue, clock, random, reporter,
      [](const fs::path& segment) -> lumaro::Expected<void, lumaro::SystemError> {
        fs::remove(segment);
        return {};
      });
  configuration.logURL = folder / "lumarolog-2026-05-09-session-0A1B2C3D.ktlog";
  configuration.metadata = {4242, "1.4.0", "140"};
  configuration.publicKeyDataProvider = [] {
    const auto& key = recipient.publicKey();
    return std::optional<lumaro::Bytes>(lumaro::Bytes(key.begin(), key.end()));
  };
  return std::make_unique<kestrune::AppLogger>(std::move(configuration));
}

// spdlog's file sink, counting the lines it has written so that a run can wait for them.
class CountingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CountingFileSink(const fs::path& path) { file_.open(path.string()); }
  std::atomic<std::int64_t> written{0};

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    file_.write(formatted);
    written.fetch_add(1, std::memory_order_release);
  }
  void flush_() override { file_.flush(); }

 private:
  spdlog::details::file_helper file_;
};

struct SpdlogSetup {
  std::shared_ptr<spdlog::details::thread_pool> pool =
      std::make_shared<spdlog::details::thread_pool>(8192, 1);
  std::shared_ptr<CountingFileSink> sink;
  std::shared_ptr<spdlog::async_logger> logger;

  explicit SpdlogSetup(const fs::path& folder)
      : sink(std::make_shared<CountingFileSink>(folder / "spdlog.log")),
        logger(std::make_shared<spdlog::async_logger>("bench", sink, pool,
                                                      spdlog::async_overflow_policy::block)) {
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ pid=%P ver=1.4.0 build=140 %v",
                        spdlog::pattern_time_type::utc);
  }
  void waitFor(std::int64_t count) const {
    while (sink->written.load(std::memory_order_acquire) < count) {
      std::this_thread::yield();
    }
  }
};

void appLoggerWriteCallerCost(benchmark::State& state) {
  ScratchFolder folder;
  auto logger = makeAppLogger(folder.path());
  std::size_t next = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < burstLength; ++i) {
      logger->write(lines()[next++ % lines().size()]);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    logger->flush();
  }
  state.SetItemsProcessed(state.iterations() * burstLength);
}

void spdlogAsyncWriteCallerCost(benchmark::State& state) {
  ScratchFolder folder;
  SpdlogSetup spdlog(folder.path());
  std::size_t next = 0;
  std::int64_t sent = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < burstLength; ++i) {
      spdlog.logger->info("{}", lines()[next++ % lines().size()]);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    sent += burstLength;
    spdlog.waitFor(sent);
  }
  state.SetItemsProcessed(state.iterations() * burstLength);
}

void appLoggerSustainedEncrypted(benchmark::State& state) {
  ScratchFolder folder;
  auto logger = makeAppLogger(folder.path());
  std::size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < sustainedLength; ++i) {
      logger->write(lines()[next++ % lines().size()]);
    }
    logger->flush();
  }
  state.SetItemsProcessed(state.iterations() * sustainedLength);
}

void spdlogAsyncSustained(benchmark::State& state) {
  ScratchFolder folder;
  SpdlogSetup spdlog(folder.path());
  std::size_t next = 0;
  std::int64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < sustainedLength; ++i) {
      spdlog.logger->info("{}", lines()[next++ % lines().size()]);
    }
    sent += sustainedLength;
    spdlog.waitFor(sent);
  }
  state.SetItemsProcessed(state.iterations() * sustainedLength);
}

BENCHMARK(appLoggerWriteCallerCost)->UseManualTime()->Iterations(bursts);
BENCHMARK(spdlogAsyncWriteCallerCost)->UseManualTime()->Iterations(bursts);
BENCHMARK(appLoggerSustainedEncrypted)->UseRealTime();
BENCHMARK(spdlogAsyncSustained)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  using lumaro::bench::spreadText;
  // The caller's cost per write is the inverse of its rate: AppLogger / spdlog is spdlog's rate
  // over AppLogger's.
  if (const auto ratio = reporter.ratio("spdlogAsyncWriteCallerCost", "appLoggerWriteCallerCost",
                                        "items_per_second");
      ratio.count > 0) {
    const auto ours = reporter.spread("appLoggerWriteCallerCost", "items_per_second");
    const auto theirs = reporter.spread("spdlogAsyncWriteCallerCost", "items_per_second");
    std::printf(
        "caller cost per write over %zu interleaved repetitions, median (range): AppLogger %.0f "
        "ns, spdlog async %.0f ns, ratio %s (AppLogger / spdlog)\n",
        ratio.count, 1e9 / ours.median, 1e9 / theirs.median, spreadText(ratio, "%.2f").c_str());
  }
  if (const auto ratio =
          reporter.ratio("appLoggerSustainedEncrypted", "spdlogAsyncSustained", "items_per_second");
      ratio.count > 0) {
    const auto ours = reporter.spread("appLoggerSustainedEncrypted", "items_per_second");
    const auto theirs = reporter.spread("spdlogAsyncSustained", "items_per_second");
    std::printf(
        "sustained lines/s to the file over %zu interleaved repetitions, median (range): "
        "AppLogger (encrypted segment) %s, spdlog async %s, ratio %s (AppLogger / spdlog)\n",
        ratio.count, spreadText(ours, "%.0f").c_str(), spreadText(theirs, "%.0f").c_str(),
        spreadText(ratio, "%.3f").c_str());
  }
  return 0;
}
