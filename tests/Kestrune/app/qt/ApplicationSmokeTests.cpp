// The application executable end to end: started on the simulated host with Qt offscreen, it
// logs which backend each family uses; SIGTERM or SIGINT then ends it with status 0 and its
// last line on disk. Copies started in one folder leave one running: a later one hands its
// link to the first, however early, and a lock file another user left does not let two run.
// The executable's path comes from KESTRUNE_EXECUTABLE.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/Kestrune/app/qt/RunningApplication.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
using lumaro::test::giveToNobody;
using lumaro::test::hasLine;
using lumaro::test::readText;
using lumaro::test::RunningApplication;

constexpr auto kPollInterval = std::chrono::milliseconds(20);

const Lines kFamilies = {"paths",
                         "random",
                         "defaults",
                         "workspace",
                         "workspace_notices",
                         "hid_event_system",
                         "hid_devices",
                         "hid_manager",
                         "bluetooth_pairing",
                         "bluetooth",
                         "input_sources",
                         "events",
                         "accessibility",
                         "window_list",
                         "hot_keys",
                         "alerts",
                         "pasteboard",
                         "audio_hardware",
                         "audio_output_engine",
                         "audio_input_engine",
                         "audio_capture",
                         "microphone_authorization",
                         "audio_file",
                         "audio_player",
                         "system_log",
                         "trash",
                         "login_item",
                         "child_process",
                         "authorization",
                         "packet_logger",
                         "xpc",
                         "code_signing"};

constexpr std::string_view kObserversStarted =
    "SYSTEM AUDIO observers_started events=screen_did_sleep,screen_did_wake,"
    "session_did_resign_active,session_did_become_active,system_will_sleep,system_did_wake";

struct StopCase {
  int signal;
  const char* reason;
  friend void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.reason; }
};

class ApplicationSmokeTest : public testing::TestWithParam<StopCase> {};

TEST_P(ApplicationSmokeTest, startsOnTheSimulatedHostAndStopsCleanlyOnASignal) {
  lumaro::test::TemporaryFolder folder;
  RunningApplication application(RunningApplication::executable(), folder.path());

  Lines expected;
  for (const auto& family : kFamilies) {
    expected.push_back("HOST BACKEND host=sim family=" + family);
  }
  auto backendLines = [](const Lines& messages) {
    Lines found;
    for (const auto& message : messages) {
      if (message.starts_with("HOST BACKEND ")) {
        found.push_back(message.substr(0, message.find(" backend=")));
      }
    }
    return found;
  };
  ASSERT_TRUE(application.waitForLog([&](const Lines& messages) {
    return backendLines(messages) == expected && hasLine(messages, kObserversStarted);
  })) << "log:\n"
      << readText(application.log()) << "output:\n"
      << application.output();

  application.signal(GetParam().signal);
  const auto status = application.waitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; output:\n" << application.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "wait status " << *status << "; output:\n"
      << application.output();
  const Lines messages = lumaro::test::plainTextLogMessages(application.log());
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(hasLine(messages, std::string("APP TERMINATE reason=") + GetParam().reason));
  // The termination order ran to its end, and the log was flushed after it.
  EXPECT_EQ(messages.back(), "SYSTEM AUDIO observers_stopped");
}

INSTANTIATE_TEST_SUITE_P(Signals, ApplicationSmokeTest,
                         testing::Values(StopCase{SIGTERM, "sigterm"}, StopCase{SIGINT, "sigint"}),
                         [](const auto& info) { return std::string(info.param.reason); });

TEST(ApplicationInstanceSmokeTest, aCopyFindingTheLockHeldEndsBeforeLoadingAnySetting) {
  lumaro::test::TemporaryFolder folder;
  const fs::path support = folder / "state/k4t4t/sim-host/Application Support/k4t4t";
  fs::create_directories(support);
  const std::string lock = (support / ".app-instance.lock").string();
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  RunningApplication blocked(RunningApplication::executable(), folder.path());
  const auto status = blocked.waitForExit();
  ::close(holder);
  ASSERT_TRUE(status.has_value()) << "still running; output:\n" << blocked.output();
  // No running copy took the launch: the holder of the lock is no copy of the application.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << blocked.output();
  EXPECT_NE(blocked.output().find(
                "Kestrune: the running copy could not be reached to take this launch\n"),
            std::string::npos)
      << blocked.output();
  const Lines messages = lumaro::test::plainTextLogMessages(blocked.log());
  EXPECT_TRUE(hasLine(messages, "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid="));
  ASSERT_GE(messages.size(), 2U);
  EXPECT_EQ(messages[messages.size() - 2],
            "APP INSTANCE phase=blocked result=existing_instance reason=lock_held");
  EXPECT_EQ(messages.back(), "APP INSTANCE phase=handover result=failed");
  EXPECT_FALSE(fs::exists(blocked.settingsFile()));
}

TEST(ApplicationInstanceSmokeTest, copiesUnderDifferentDataHomesBothRun) {
  lumaro::test::TemporaryFolder first;
  lumaro::test::TemporaryFolder second;
  RunningApplication one(RunningApplication::executable(), first.path());
  RunningApplication two(RunningApplication::executable(), second.path());
  for (RunningApplication* application : {&one, &two}) {
    EXPECT_TRUE(application->waitForLog([](const Lines& messages) {
      return hasLine(messages, kObserversStarted);
    })) << application->output();
    EXPECT_TRUE(hasLine(lumaro::test::plainTextLogMessages(application->log()),
                        "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid="));
    application->signal(SIGTERM);
  }
  for (RunningApplication* application : {&one, &two}) {
    const auto status = application->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application->output();
  }
}

// Of two copies started in one folder, the one that ends first; the other is left running.
// None when neither ends within the bound.
RunningApplication* firstToEnd(RunningApplication& one, RunningApplication& two) {
  const auto deadline = Clock::now() + RunningApplication::kStartBound;
  while (Clock::now() < deadline) {
    for (RunningApplication* application : {&one, &two}) {
      if (application->hasEnded()) {
        return application;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return nullptr;
}

void stop(RunningApplication& application) {
  application.signal(SIGTERM);
  const auto status = application.waitForExit();
  ASSERT_TRUE(status.has_value()) << application.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << application.output();
}

// How long after the first copy the later one starts: at once (either may then take the lock,
// and the other hands over while the first still starts up), or once it has finished launching.
enum class Gap { none, finishedLaunching };

struct HandOverCase {
  Gap gap;
  const char* name;
  friend void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }
};

class ApplicationHandOverSmokeTest : public testing::TestWithParam<HandOverCase> {};

TEST_P(ApplicationHandOverSmokeTest, aLinkOpenedWhileAnotherCopyRunsOrStartsArrives) {
  lumaro::test::TemporaryFolder folder;
  RunningApplication first(RunningApplication::executable(), folder.path());
  if (GetParam().gap == Gap::finishedLaunching) {
    ASSERT_TRUE(first.waitForLog([](const Lines& messages) {
      return hasLine(messages, kObserversStarted);
    })) << first.output();
  }
  RunningApplication later(
      RunningApplication::executable(), folder.path(),
      {.arguments = {"k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1"},
       .outputName = "later.txt"});
  RunningApplication* ended = firstToEnd(first, later);
  ASSERT_NE(ended, nullptr) << "both still running; output:\n" << first.output() << later.output();
  RunningApplication& running = ended == &first ? later : first;
  if (GetParam().gap != Gap::none) {
    EXPECT_EQ(ended, &later);
  }
  EXPECT_TRUE(WIFEXITED(*ended->exitStatus()) && WEXITSTATUS(*ended->exitStatus()) == 0)
      << ended->output();
  // The copy that runs reads the link, whichever of the two was given it.
  EXPECT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages, "DEEPLINK LUMARO source=melra status=ready reason=setup.done-1");
  })) << readText(running.log());
  stop(running);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ApplicationHandOverSmokeTest,
                         testing::Values(HandOverCase{Gap::none, "atOnce"},
                                         HandOverCase{Gap::finishedLaunching,
                                                      "onceTheFirstHasFinishedLaunching"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApplicationInstanceSmokeTest, aLockFileLeftByAnotherUserIsReplacedAndOnlyOneCopyRuns) {
  lumaro::test::TemporaryFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const fs::path support = folder / "state/k4t4t/sim-host/Application Support/k4t4t";
  fs::create_directories(support);
  giveToNobody(folder / "state");
  // As a run of the application under sudo leaves it: root's, and private.
  const fs::path lock = support / ".app-instance.lock";
  const int left = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(left, 0);
  ::close(left);

  RunningApplication one(RunningApplication::executable(), folder.path(),
                         {.outputName = "one.txt", .asNobody = true});
  RunningApplication two(RunningApplication::executable(), folder.path(),
                         {.outputName = "two.txt", .asNobody = true});
  RunningApplication* ended = firstToEnd(one, two);
  ASSERT_NE(ended, nullptr) << "both still running; output:\n" << one.output() << two.output();
  EXPECT_TRUE(WIFEXITED(*ended->exitStatus()) && WEXITSTATUS(*ended->exitStatus()) == 0)
      << ended->output();
  RunningApplication& running = ended == &one ? two : one;
  EXPECT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages, kObserversStarted);
  })) << running.output();
  for (const auto& message : lumaro::test::plainTextLogMessages(running.log())) {
    EXPECT_EQ(message.find("result=lock_unavailable"), std::string::npos) << message;
  }
  struct stat status {};
  ASSERT_EQ(::stat(lock.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, RunningApplication::kNobody);
  stop(running);
}

}  // namespace
}  // namespace kestrune
