// The application executable end to end: started on the simulated host with Qt offscreen, it
// logs which backend each family uses; SIGTERM or SIGINT then ends it with status 0 and its
// last line on disk. The executable's path comes from KESTRUNE_EXECUTABLE.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/Kestrune/app/qt/RunningApplication.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using lumaro::test::hasLine;
using lumaro::test::readText;
using lumaro::test::RunningApplication;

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
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << blocked.output();
  const Lines messages = lumaro::test::plainTextLogMessages(blocked.log());
  EXPECT_TRUE(hasLine(messages, "APP INSTANCE phase=launch bundle_id=com.fernwick.k4t4t pid="));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "APP INSTANCE phase=blocked result=existing_instance reason=lock_held");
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

TEST(ApplicationInstanceSmokeTest, aLaterCopyHandsItsArgumentsToTheCopyThatFinishedLaunching) {
  lumaro::test::TemporaryFolder folder;
  // No lock can be made (a folder stands where it goes), so only the running copy's answer
  // stops the later one.
  fs::create_directories(folder /
                         "state/k4t4t/sim-host/Application Support/k4t4t/.app-instance.lock");
  RunningApplication running(RunningApplication::executable(), folder.path());
  ASSERT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages, kObserversStarted);
  })) << running.output();
  EXPECT_NE(running.output().find("Single-instance lock unavailable: open errno=21\n"),
            std::string::npos);

  RunningApplication later(
      RunningApplication::executable(), folder.path(),
      {.arguments = {"k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1"},
       .outputName = "later.txt"});
  const auto status = later.waitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; output:\n" << later.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << later.output();
  EXPECT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages,
                   "APP INSTANCE phase=blocked result=existing_instance reason=finished_launch");
  })) << readText(running.log());
  // The running copy reads the link.
  EXPECT_TRUE(running.waitForLog([](const Lines& messages) {
    return hasLine(messages, "DEEPLINK LUMARO source=melra status=ready reason=setup.done-1");
  })) << readText(running.log());
  running.signal(SIGTERM);
  const auto runningStatus = running.waitForExit();
  ASSERT_TRUE(runningStatus.has_value());
  EXPECT_TRUE(WIFEXITED(*runningStatus) && WEXITSTATUS(*runningStatus) == 0);
}

}  // namespace
}  // namespace kestrune
