// Every scripted run of scenarios/ played through the process entry on the simulated host with
// virtual time: the main queue and every serial queue of the application and its coordinator run
// on one virtual clock, the HID monitors take their reports on the main queue, and the run is
// compared with a golden of its checks, the keys posted and applications opened on the simulated
// desktop, the samples played into the virtual device and the log's lines. A remote's button
// press reaches the posted key through the HID monitor and the coordinator. The real-time run
// of the same files and its checker stay (scripts/run_scenario.sh).
//
// The voice steps speak the committed spoken fixture, the phrase the demo speaks, in place of
// the phrase spoken afresh. LUMARO_SCENARIO names one scenario to play alone (CTest plays each
// so); without it every one is played.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/json/Json.h"
#include "Kestrune/app/ProcessEntry.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "tests/Kestrune/app/ProcessEntryDoubles.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualWorkQueueSet.h"
#include "tests/support/WavFile.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using lumaro::json::Json;

// The virtual time a scenario may take before the run counts as hung.
constexpr auto kVirtualLimit = std::chrono::minutes(5);
// How long the end of a finished run may take in real time: the scripted run ends with SIGTERM,
// which the signal sources' reader hands to the main queue.
constexpr auto kEndWait = std::chrono::seconds(10);
constexpr auto kStep = std::chrono::milliseconds(10);

std::string readText(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class ScenarioOnVirtualTime : public testing::Test {
 protected:
  // Plays the scenario file and gives the text its golden holds.
  std::string play(const fs::path& file) {
    const fs::path root = folder_.path() / file.stem();
    const fs::path run = root / "run";
    fs::create_directories(run);
    // The scenario beside its voice: each voice step's file is the spoken fixture.
    Json scenario = lumaro::json::parse(readText(file)).value_or(Json());
    for (const Json& step : scenario["steps"]) {
      if (step.value("do", "") == "voice") {
        fs::copy_file(lumaro::test::speechFixturePath(), run / step.value("wav", ""),
                      fs::copy_options::overwrite_existing);
      }
    }
    fs::copy_file(file, run / file.filename());

    lumaro::VirtualMainQueue queue;
    lumaro::test::VirtualWorkQueueSet workQueues(queue.virtualClock());
    test::RecordingShell shell;
    test::FakeRunningCopies::Record copies{.copies = {{kOwnProcess, false}}};
    const fs::path logFolder = root / "state/k4t4t/sim-host/Logs/k4t4t";
    const fs::path report = logFolder / "scenario/scenario-report.json";
    bool quit = false;
    const ProcessEntry entry{
        .clock = queue.clock(),
        .developerModes = modes_,
        .makeRunningCopies =
            [&copies](const Host&) { return std::make_unique<test::FakeRunningCopies>(copies); },
        .startEventLoop =
            [&] {
              return EventLoop{.mainQueue = queue,
                               .run = [&] { return runUntilQuit(queue, workQueues, report, quit); },
                               .quit = [&quit] { quit = true; },
                               .shell = shell,
                               .observeActivation = [](std::function<void()>) {},
                               .alerts = nullptr,
                               .pasteboard = nullptr};
            },
        .workQueues = workQueues.factory(),
        .bootSession = std::string("boot"),
        .hidReportThreads = {.threadAvailable = [] { return false; },
                             .loopAvailable = {},
                             .beforePublish = {},
                             .beforeExitSignal = {}},
    };
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.processId = kOwnProcess;
    process.variables = {
        {"KESTRUNE_HOST", "sim"},
        {"KESTRUNE_SIM_SCENARIO", (run / file.filename()).string()},
        {"KESTRUNE_RESOURCE_ROOT", (lumaro::test::sourceRoot() / "Kestrune/resources").string()},
        {"XDG_STATE_HOME", (root / "state").string()},
        {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    EXPECT_EQ(runApplication(process, {}, entry), 0);
    return goldenText(root, report, logFolder / "runtime.log");
  }

  // The event loop of the run: virtual time moves from one deadline of the queues to the next
  // while the scenario plays; once its report is written, time stands still while the end it
  // asked for arrives.
  static int runUntilQuit(lumaro::VirtualMainQueue& queue,
                          lumaro::test::VirtualWorkQueueSet& workQueues, const fs::path& report,
                          const bool& quit) {
    const auto limit = queue.clock().uptime() + kVirtualLimit;
    std::optional<std::chrono::steady_clock::time_point> endedAt;
    while (!quit) {
      if (!endedAt && fs::exists(report)) {
        endedAt = std::chrono::steady_clock::now();
      }
      const std::vector<lumaro::VirtualWorkQueue*> queues = workQueues.queues();
      if (!endedAt) {
        const auto now = queue.clock().uptime();
        auto next = queue.nextDeadline().value_or(now + kStep);
        for (const lumaro::VirtualWorkQueue* work : queues) {
          next = std::min(next, work->nextDeadline().value_or(next));
        }
        lumaro::VirtualWorkQueue::advanceAll(queue, queues,
                                             std::max(next - now, lumaro::Duration{}));
        if (queue.clock().uptime() > limit) {
          ADD_FAILURE() << "the scenario wrote no report within its virtual time";
          return 1;
        }
        continue;
      }
      lumaro::VirtualWorkQueue::settle(queue, queues);
      if (quit) {
        break;
      }
      if (std::chrono::steady_clock::now() - *endedAt > kEndWait) {
        ADD_FAILURE() << "the scenario's end never reached the event loop";
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }

  // The checks, what reached the simulated desktop, the samples played per voice step and the
  // log's lines, with the run's folder and the identifiers drawn at random made neutral.
  static std::string goldenText(const fs::path& root, const fs::path& reportFile,
                                const fs::path& log) {
    const Json report = lumaro::json::parse(readText(reportFile)).value_or(Json());
    std::string text = std::string("passed ") + (report.value("passed", false) ? "yes" : "no");
    text += "\n\n# checks\n";
    for (const Json& check : report["checks"]) {
      text +=
          (check.value("passed", false) ? "passed " : "failed ") + check.value("text", "") + "\n";
    }
    text += "\n# keys posted and applications opened\n";
    for (const Json& observation : report["observations"]) {
      text += observation.get<std::string>() + "\n";
    }
    text += "\n# samples played into the virtual device\n";
    for (const Json& voice : report["voice"]) {
      const auto played = lumaro::platform::readWav(voice.value("played", ""));
      text += "step=" + std::to_string(voice.value("step", 0)) + " samples=" +
              (played ? std::to_string(played->samples.size()) : std::string("none")) + "\n";
    }
    text += "\n# log\n";
    static const std::regex uuid(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    // The operations' short identifiers, drawn at random.
    static const std::regex operation("=[0-9a-f]{12}(?![0-9a-f])");
    const std::string scenarioText = readText(root / "run" / (root.filename().string() + ".json"));
    for (const std::string& message : lumaro::test::plainTextLogMessages(log)) {
      std::string line = message;
      for (std::size_t at = line.find(root.string()); at != std::string::npos;
           at = line.find(root.string(), at)) {
        line.replace(at, root.string().size(), "<run>");
      }
      // The scenario's own identifiers stay; the ones the run drew do not.
      std::string neutral;
      auto from = line.cbegin();
      for (std::sregex_iterator match(line.begin(), line.end(), uuid), end; match != end; ++match) {
        neutral.append(from, (*match)[0].first);
        neutral += scenarioText.find(match->str()) != std::string::npos ? match->str() : "<uuid>";
        from = (*match)[0].second;
      }
      neutral.append(from, line.cend());
      text += std::regex_replace(neutral, operation, "=<id>") + "\n";
    }
    return text;
  }

  static constexpr std::int32_t kOwnProcess = 4242;
  lumaro::test::TemporaryFolder folder_;
  UnavailableDeveloperModes modes_;
};

TEST_F(ScenarioOnVirtualTime, everyScenarioPlaysAsItsGoldenSays) {
  const fs::path scenarios = lumaro::test::sourceRoot() / "scenarios";
  const char* only = std::getenv("LUMARO_SCENARIO");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(scenarios)) {
    if (entry.path().extension() == ".json" && (only == nullptr || entry.path().stem() == only)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no scenario in " << scenarios << (only ? " named " : "")
                              << (only ? only : "");
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = play(file);
    EXPECT_TRUE(text.starts_with("passed yes")) << text;
    lumaro::test::expectMatchesGoldenFile(
        fs::path("tests/Kestrune/app/scenarios") / (file.stem().string() + ".golden"), text);
  }
}

}  // namespace
}  // namespace kestrune
