// Seeded soaks, one per store: the helper writes values and reports each finished one; on a
// report chosen at random the test lets it go on and kills it with SIGKILL a random part of
// the way into its next step (opening the store, or writing the next value), then checks what
// the kill left: the store parses as its readers parse it, holds the writer's last finished
// value or the next one, has no glued line and no cut record but the accepted tail, keeps its
// modes (files 0600, folders 0700), and loses the temporary files the kill left at the next
// open (they are first aged past a minute, as the sweep wants). Each start reopens what the
// last kill left.
//
// LUMARO_CRASH_KILLS (kills per store), LUMARO_CRASH_RECORD_SIZE (bytes of a record) and
// LUMARO_CRASH_SEED set a soak; the seed is printed with every failure and in the summary.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tests/crash_safety/CrashTestSupport.h"
#include "tests/crash_safety/HelperProcess.h"
#include "tests/crash_safety/StoreInspectors.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::crash {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Values a helper writes in one life at most before the kill.
constexpr int valuesPerLife = 4;

long long setting(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

struct SoakSettings {
  int kills = static_cast<int>(setting("LUMARO_CRASH_KILLS", 10));
  std::size_t recordSize = static_cast<std::size_t>(setting("LUMARO_CRASH_RECORD_SIZE", 6000));
  std::uint64_t seed = static_cast<std::uint64_t>(setting("LUMARO_CRASH_SEED", 0));

  SoakSettings() {
    if (seed == 0) {
      seed = std::random_device()();
    }
  }
};

// What the helper is doing after its last report.
enum class Step { opening, firstValue, value };

struct Writer {
  std::string name;
  std::unique_ptr<HelperProcess> helper;
  long long from = 0;  // the first value of this life
  std::optional<long long> lastFinished;
  std::optional<long long> inFlight;  // the value being written, if any
  Step step = Step::opening;
  int reports = 0;
  int killAt = 0;
  Clock::time_point proceededAt;
  std::vector<fs::path> agedTemporaryFiles;  // must be gone once this writer has opened again
};

class CrashSoak {
 public:
  CrashSoak(StoreInspector& store, std::vector<std::string> writerNames,
            const SoakSettings& settings, const fs::path& scratch)
      : store_(store), settings_(settings), random_(settings.seed), scratch_(scratch) {
    for (auto& name : writerNames) {
      writers_.emplace_back().name = std::move(name);
    }
  }

  Faults run() {
    for (auto& writer : writers_) {
      start(writer, 0);
    }
    while (faults_.kills < settings_.kills) {
      if (testing::Test::HasFatalFailure()) {
        return faults_;
      }
      Writer& writer = nextReporting();
      if (!handleReport(writer)) {
        return faults_;
      }
      if (writer.reports - 1 == writer.killAt) {
        killAndCheck(writer);
      } else {
        proceed(writer);
      }
    }
    if (testing::Test::HasFatalFailure()) {
      return faults_;
    }
    finish();
    store_.finalCheck();
    return faults_;
  }

 private:
  void start(Writer& writer, long long from) {
    std::vector<std::string> arguments{helperPath().string()};
    for (auto& argument : store_.arguments(writer.name)) {
      arguments.push_back(std::move(argument));
    }
    for (std::string argument :
         {std::string("--from"), std::to_string(from), std::string("--record-size"),
          std::to_string(settings_.recordSize)}) {
      arguments.push_back(std::move(argument));
    }
    writer.helper = HelperProcess::start(arguments, scratch_ / "helper-errors.txt");
    ASSERT_NE(writer.helper, nullptr);
    writer.from = from;
    writer.inFlight.reset();
    writer.step = Step::opening;
    writer.reports = 0;
    writer.killAt = std::uniform_int_distribution<int>(0, 1 + valuesPerLife)(random_);
  }

  Writer& nextReporting() {
    for (auto& writer : writers_) {
      if (writer.helper->hasBufferedReport()) {
        return writer;
      }
    }
    std::vector<pollfd> ready;
    for (auto& writer : writers_) {
      ready.push_back({writer.helper->reportDescriptor(), POLLIN, 0});
    }
    ::poll(ready.data(), ready.size(), 60'000);
    for (std::size_t i = 0; i < ready.size(); ++i) {
      if (ready[i].revents != 0) {
        return writers_[i];
      }
    }
    return writers_.front();  // nothing came: its nextReport() times out and says so
  }

  // Takes the writer's report; false (with a failure) when the helper ended instead.
  bool handleReport(Writer& writer) {
    const auto report = writer.helper->nextReport();
    if (!report) {
      writer.helper->kill();  // in case it only went silent
      const int status = writer.helper->wait();
      ADD_FAILURE() << "writer " << writer.name << " ended: " << describeStatus(status) << "\n"
                    << readText(scratch_ / "helper-errors.txt");
      return false;
    }
    measure(writer);
    writer.reports += 1;
    if (*report == "started") {
      writer.step = Step::opening;
    } else if (report->starts_with("opened ")) {
      for (const auto& file : writer.agedTemporaryFiles) {
        EXPECT_FALSE(fs::exists(file)) << "left after the next open: " << file;
      }
      writer.agedTemporaryFiles.clear();
      writer.step = Step::firstValue;
      writer.inFlight = writer.from;
    } else if (report->starts_with("done ")) {
      const long long value = std::stoll(report->substr(5));
      EXPECT_EQ(value, writer.inFlight.value_or(-1)) << "writer " << writer.name;
      writer.lastFinished = value;
      writer.inFlight = value + 1;
      writer.step = Step::value;
    } else {
      ADD_FAILURE() << "unknown report " << *report;
      return false;
    }
    return true;
  }

  void proceed(Writer& writer) {
    writer.helper->proceed();
    writer.proceededAt = Clock::now();
  }

  // How long each step took, as a running mean: a kill lands a random part of the way in.
  void measure(const Writer& writer) {
    if (writer.reports == 0) {
      return;  // "started" ends no step that the test timed
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - writer.proceededAt).count();
    double& mean = meanSeconds_[static_cast<int>(writer.step)];
    mean = mean == 0 ? seconds : 0.8 * mean + 0.2 * seconds;
  }

  void killAndCheck(Writer& writer) {
    const Step next = writer.step;
    const double delay = std::uniform_real_distribution<double>(0, 1)(random_) *
                         meanSeconds_[static_cast<int>(next)];
    proceed(writer);
    const auto deadline = writer.proceededAt + std::chrono::duration<double>(delay);
    while (Clock::now() < deadline) {
    }
    writer.helper->kill();
    const int status = writer.helper->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << describeStatus(status) << "\n"
        << readText(scratch_ / "helper-errors.txt");
    faults_.kills += 1;
    if (next == Step::opening) {
      faults_.killsWhileOpening += 1;
    }
    checkStore(writer);
    long long from = 0;
    for (const auto& each : writers_) {
      from = std::max({from, each.from, each.inFlight.value_or(0), each.lastFinished.value_or(0)});
    }
    start(writer, from + 1);
  }

  void checkStore(Writer& killed) {
    const auto values = store_.latestValues(faults_);
    for (const auto& writer : writers_) {
      const auto found = values.find(writer.name);
      ASSERT_NE(found, values.end());
      const auto& value = found->second;
      EXPECT_TRUE(value == writer.lastFinished || (value && value == writer.inFlight))
          << "writer " << writer.name << " holds " << (value ? std::to_string(*value) : "nothing")
          << ", last finished " << writer.lastFinished.value_or(-1) << ", in flight "
          << writer.inFlight.value_or(-1);
    }
    // What the kill left is where the writer's next life starts from.
    killed.lastFinished = values.at(killed.name);
    killed.inFlight.reset();
    for (const auto& wrong : entriesWithOtherModes(store_.folder())) {
      ADD_FAILURE() << "mode: " << wrong;
    }
    for (const auto& file : temporaryFilesIn(store_.folder())) {
      // A live writer's file is its own business; the dead writer's must go at the next open.
      const bool live = std::any_of(writers_.begin(), writers_.end(), [&](const Writer& w) {
        return &w != &killed && w.helper->pid() == writerOf(file);
      });
      if (!live) {
        age(file, 120);
        killed.agedTemporaryFiles.push_back(file);
        faults_.temporaryFiles += 1;
      }
    }
  }

  // Lets every writer open once more (so the last kill's leftovers are checked), then ends all.
  void finish() {
    for (auto& writer : writers_) {
      while (writer.step == Step::opening && !testing::Test::HasFailure()) {
        if (!handleReport(writer)) {
          return;
        }
        proceed(writer);
      }
    }
    for (auto& writer : writers_) {
      writer.helper->finish();
      while (auto report = writer.helper->nextReport()) {
        if (report->starts_with("done ")) {
          writer.lastFinished = std::stoll(report->substr(5));
        }
      }
      const int status = writer.helper->wait();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << describeStatus(status) << "\n"
          << readText(scratch_ / "helper-errors.txt");
      writer.inFlight.reset();
    }
    const auto values = store_.latestValues(faults_);
    for (const auto& writer : writers_) {
      EXPECT_EQ(values.at(writer.name), writer.lastFinished) << "writer " << writer.name;
    }
  }

  StoreInspector& store_;
  const SoakSettings& settings_;
  std::mt19937_64 random_;
  fs::path scratch_;
  std::vector<Writer> writers_;
  double meanSeconds_[3] = {0, 0, 0};
  Faults faults_;
};

struct SoakCase {
  const char* name;
  std::vector<std::string> writers;
  std::unique_ptr<StoreInspector> (*make)(const fs::path& folder, std::size_t recordSize);
};

const SoakCase soakCases[] = {
    {"segments",
     {"a"},
     [](const fs::path& folder, std::size_t size) { return makeSegmentsInspector(folder, size); }},
    {"plaintext",
     {"a"},
     [](const fs::path& folder, std::size_t size) { return makePlaintextInspector(folder, size); }},
    {"defaults",
     {"a"},
     [](const fs::path& folder, std::size_t size) {
       return makeDefaultsInspector(folder, size, {"a"});
     }},
    {"defaultsTwoProcesses",
     {"app", "agent"},
     [](const fs::path& folder, std::size_t size) {
       return makeDefaultsInspector(folder, size, {"app", "agent"});
     }},
    {"events",
     {"a"},
     [](const fs::path& folder, std::size_t) { return makeEventsInspector(folder); }},
    {"atomic",
     {"a"},
     [](const fs::path& folder, std::size_t size) {
       return makeAtomicFileInspector(folder, size);
     }},
};

class CrashSoakTests : public testing::TestWithParam<SoakCase> {};

TEST_P(CrashSoakTests, everyKillLeavesTheStoreWholeAndReadable) {
  const SoakCase& soak = GetParam();
  const SoakSettings settings;
  SCOPED_TRACE("seed=" + std::to_string(settings.seed) +
               " (LUMARO_CRASH_SEED reproduces this soak)");
  test::TemporaryFolder scratch;
  auto store = soak.make(scratch / "store", settings.recordSize);
  const Faults faults = CrashSoak(*store, soak.writers, settings, scratch.path()).run();
  EXPECT_EQ(faults.kills, settings.kills);
  EXPECT_EQ(faults.headerlessSegments, 0);
  std::printf(
      "crash soak store=%s kills=%d kills_while_opening=%d cut_records=%d "
      "plaintext_fragments=%d temporary_files=%d headerless_segments=%d record_size=%zu "
      "seed=%llu\n",
      soak.name, faults.kills, faults.killsWhileOpening, faults.cutRecords,
      faults.plaintextFragments, faults.temporaryFiles, faults.headerlessSegments,
      settings.recordSize, static_cast<unsigned long long>(settings.seed));
}

INSTANTIATE_TEST_SUITE_P(Stores, CrashSoakTests, testing::ValuesIn(soakCases),
                         [](const testing::TestParamInfo<SoakCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumaro::crash
