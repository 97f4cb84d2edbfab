// Launching through GIO while the session bus takes connections and never answers, as a hung bus
// daemon does: GIO's launcher then waits on it for good. A settings pane opened from the caller's
// queue is refused within the launcher's bound, a later open is refused at once, and the
// workspace ends without waiting on the launch that hangs, also while an open waits on one. GIO
// keeps its session-bus connection for the whole process and finds the bus through the process's
// environment, so each case runs in a process of its own whose environment names the test's
// silent listener.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/GioApplicationLauncher.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WallClockLoop.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLaunchBound = 300ms;
// What an answer may take past the bound, and ending at most, on a loaded machine under the
// sanitizers; a launch that hangs takes for ever.
constexpr std::chrono::milliseconds kLeeway = 2000ms;
// A process that hangs on a launch for good is ended by then, which fails its case.
constexpr unsigned kHangSeconds = 20;

// How a case's process ends.
enum StuckBusOutcome : int {
  kAsExpected = 0,
  kNoListener = 10,
  kPaneOpened,
  kPaneAnsweredOutsideTheBound,
  kLaterOpenNotRefusedAtOnce,
  kLaunchNeverBegan,
  kEndWaitedOnTheLaunch,
};

constexpr std::string_view kBluetoothSettingsPane =
    "x-apple.systempreferences:com.apple.BluetoothSettings";

// A listening Unix socket that is never read: the kernel completes each connection to it, and
// whoever connects waits for an answer that never comes.
FileDescriptor silentBus(const fs::path& path) {
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (!listener.isValid() ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 16) != 0) {
    return {};
  }
  return listener;
}

// Forwards to the launcher over GIO and tells when the first launch has begun.
class ObservedLauncher final : public ApplicationLauncher {
 public:
  explicit ObservedLauncher(std::unique_ptr<ApplicationLauncher> launcher)
      : launcher_(std::move(launcher)) {}

  Expected<LaunchedApplication, SystemError> launch(const fs::path& desktopEntry) override {
    if (!begun_) {
      begun_ = true;
      began.set_value();
    }
    return launcher_->launch(desktopEntry);
  }
  void abandonLaunches() override { launcher_->abandonLaunches(); }
  bool hasEnded(std::int32_t processIdentifier) const override {
    return launcher_->hasEnded(processIdentifier);
  }

  std::promise<void> began;

 private:
  std::unique_ptr<ApplicationLauncher> launcher_;
  bool begun_ = false;
};

// A session whose bus never answers, with the Bluetooth settings installed.
struct StuckBusDesktop {
  StuckBusDesktop() {
    // A launch that hangs for good ends the process, which fails the case.
    ::alarm(kHangSeconds);
    bus = silentBus(root / "bus");
    if (!bus.isValid()) {
      end(kNoListener);
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "bus").string()).c_str(), 1);
    fs::create_directories(root / "applications");
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=Bluetooth\nExec=true\n";
  }

  fs::path entry() const { return root / "applications/blueman-manager.desktop"; }

  // Ends the process at once, as the launch that hangs cannot end in order: nothing is torn
  // down but the folder.
  [[noreturn]] void end(StuckBusOutcome outcome) {
    std::error_code error;
    fs::remove_all(root.path(), error);
    std::_Exit(outcome);
  }

  std::unique_ptr<DesktopEntryWorkspace> workspace(std::unique_ptr<ApplicationLauncher> launcher) {
    return std::make_unique<DesktopEntryWorkspace>(
        std::vector<fs::path>{root / "applications"}, nullptr,
        DesktopEntryWorkspace::HandlerFolders{{}, {"/usr/bin", "/bin"}}, nullptr,
        DesktopEntryWorkspace::Opening{main, launches, std::move(launcher), {}});
  }

  test::TemporaryFolder root;
  FileDescriptor bus;
  VirtualClock clock;
  VirtualMainQueue main{clock};
  ThreadWorkQueue launches{"test.launches"};
};

[[noreturn]] void openAPaneThenAnApplicationWhileTheBusHangs() {
  StuckBusDesktop desktop;
  auto workspace = desktop.workspace(
      std::make_unique<GioApplicationLauncher>(GioApplicationLauncher::Options{kLaunchBound}));

  auto started = SteadyClock::now();
  if (workspace->openURL(kBluetoothSettingsPane)) {
    desktop.end(kPaneOpened);
  }
  const auto answeredAfter = SteadyClock::now() - started;
  if (answeredAfter < kLaunchBound || answeredAfter > kLaunchBound + kLeeway) {
    desktop.end(kPaneAnsweredOutsideTheBound);
  }

  // The first launch still hangs: the next one would wait on the same bus.
  std::optional<SystemError> error;
  bool answered = false;
  started = SteadyClock::now();
  workspace->openApplication(desktop.entry(), {},
                             [&](std::optional<std::int32_t>, std::optional<SystemError> failure) {
                               answered = true;
                               error = std::move(failure);
                             });
  test::runOnWallClock(
      desktop.main, [] {}, [&] { return answered; }, kLeeway);
  if (!answered || !error || error->code != EBUSY || SteadyClock::now() - started >= kLaunchBound) {
    desktop.end(kLaterOpenNotRefusedAtOnce);
  }

  started = SteadyClock::now();
  workspace.reset();
  desktop.end(SteadyClock::now() - started < kLeeway ? kAsExpected : kEndWaitedOnTheLaunch);
}

[[noreturn]] void endWhileAnOpenWaitsOnItsLaunch() {
  StuckBusDesktop desktop;
  // A bound far past the time the workspace has to end in.
  auto launcher = std::make_unique<ObservedLauncher>(
      std::make_unique<GioApplicationLauncher>(GioApplicationLauncher::Options{kLeeway * 10}));
  auto began = launcher->began.get_future();
  auto workspace = desktop.workspace(std::move(launcher));
  workspace->openApplication(desktop.entry(), {},
                             [](std::optional<std::int32_t>, std::optional<SystemError>) {});
  if (began.wait_for(kLeeway) != std::future_status::ready) {
    desktop.end(kLaunchNeverBegan);
  }
  const auto started = SteadyClock::now();
  workspace.reset();
  desktop.end(SteadyClock::now() - started < kLeeway ? kAsExpected : kEndWaitedOnTheLaunch);
}

TEST(LaunchOnAStuckBusTest, APaneIsRefusedWithinTheBoundAndALaterOpenAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(openAPaneThenAnApplicationWhileTheBusHangs(), testing::ExitedWithCode(kAsExpected),
              "");
}

TEST(LaunchOnAStuckBusTest, TheWorkspaceEndsWithoutWaitingOnALaunchThatHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endWhileAnOpenWaitsOnItsLaunch(), testing::ExitedWithCode(kAsExpected), "");
}

}  // namespace
}  // namespace lumaro::platform
