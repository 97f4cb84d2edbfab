// Opening applications from desktop entries on the run's private X server: the tests' own small
// application (x11_test_window, named by LUMARO_X11_TEST_WINDOW) started through GIO's launcher
// from an entry in a temporary applications folder, found by the process of its window, brought
// forward through the window manager's hints (the test stands in for the window manager), not
// started twice, and the errors of an entry that is missing or whose program cannot run.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/EwmhDesktopWindows.h"
#include "Platform/workspace/linux/GioApplicationLauncher.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WallClockLoop.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/x11/X11TestClient.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kWindowClass = "LumaroTestWindow";

struct Answer {
  std::optional<std::int32_t> processIdentifier;
  std::optional<SystemError> error;
};

class DesktopEntryOpeningOnX11 : public testing::Test {
 protected:
  void SetUp() override {
    LUMARO_REQUIRE_X_DISPLAY(display_);
    const char* program = std::getenv("LUMARO_X11_TEST_WINDOW");
    ASSERT_TRUE(program != nullptr && *program != '\0')
        << "LUMARO_X11_TEST_WINDOW does not name the tests' window program";
    program_ = program;
    manager_ = std::make_unique<test::X11TestClient>(display_.name());
    ASSERT_TRUE(manager_->connected());
    manager_->watchActivationRequests();
    fs::create_directories(applications());
    workspace_ = std::make_unique<DesktopEntryWorkspace>(
        std::vector<fs::path>{applications()}, nullptr, DesktopEntryWorkspace::HandlerFolders{},
        EwmhDesktopWindows::open(display_.name()),
        DesktopEntryWorkspace::Opening{
            main_, launches_, std::make_unique<GioApplicationLauncher>(), {}});
  }

  // The programs a test started end with it, and the next test starts only once their windows
  // are gone: the workspace finds windows by class, so a window left over would count as running
  // from the next test's entry.
  void TearDown() override {
    for (const std::int32_t process : started_) {
      ::kill(process, SIGTERM);
    }
    if (workspace_) {
      const bool ended = test::runOnWallClock(
          main_, [this] { launches_.runDue(); },
          [this] {
            return std::ranges::none_of(workspace_->runningApplications(), [this](const auto& r) {
              return std::ranges::find(started_, r.application.processIdentifier) != started_.end();
            });
          },
          std::chrono::duration_cast<std::chrono::milliseconds>(
              DesktopEntryWorkspace::kWindowWait));
      EXPECT_TRUE(ended) << "a started program's window outlived the test";
    }
    workspace_.reset();
    if (manager_ && manager_->connected()) {
      manager_->deleteProperty(manager_->root(), "_NET_ACTIVE_WINDOW");
    }
  }

  fs::path applications() const { return data_ / "applications"; }

  // An entry that starts the tests' window program on the run's server.
  fs::path windowEntry() const {
    const fs::path entry = applications() / "org.example.TestWindow.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Test Window\nExec=\""
                         << program_.string() << "\" " << display_.name() << " " << kWindowClass
                         << " \"Lumaro test window\"\nStartupWMClass=" << kWindowClass << "\n";
    return entry;
  }

  // Opens the entry and runs the queues until the answer comes, on the wall clock.
  Answer open(const fs::path& entry, ApplicationOpenConfiguration configuration) {
    std::optional<Answer> answer;
    workspace_->openApplication(
        entry, configuration,
        [&answer](std::optional<std::int32_t> process, std::optional<SystemError> error) {
          answer = Answer{process, std::move(error)};
        });
    const bool answered = test::runOnWallClock(
        main_, [this] { launches_.runDue(); }, [&answer] { return answer.has_value(); },
        std::chrono::duration_cast<std::chrono::milliseconds>(DesktopEntryWorkspace::kWindowWait +
                                                              5s));
    EXPECT_TRUE(answered) << "no answer";
    if (answer && answer->processIdentifier) {
      started_.push_back(*answer->processIdentifier);
    }
    return answer.value_or(Answer{});
  }

  // The processes of the running applications opened from the entry.
  std::vector<std::int32_t> runningFrom(const fs::path& entry) const {
    std::vector<std::int32_t> processes;
    for (const auto& running : workspace_->runningApplications()) {
      if (running.bundleLocation == entry) {
        processes.push_back(running.application.processIdentifier);
      }
    }
    return processes;
  }

  test::X11TestDisplay display_;
  fs::path program_;
  std::unique_ptr<test::X11TestClient> manager_;
  test::TemporaryFolder data_;
  VirtualClock clock_;
  VirtualMainQueue main_{clock_};
  VirtualWorkQueue launches_{clock_};
  std::unique_ptr<DesktopEntryWorkspace> workspace_;
  std::vector<std::int32_t> started_;
};

TEST_F(DesktopEntryOpeningOnX11, OpensTheEntrysProgramAndAnswersWithTheProcessOfItsWindow) {
  const fs::path entry = windowEntry();
  const Answer answer = open(entry, {.activates = false});
  ASSERT_FALSE(answer.error) << answer.error->domain << " " << answer.error->code << " "
                             << answer.error->text;
  ASSERT_TRUE(answer.processIdentifier);
  EXPECT_EQ(
      workspace_->runningApplication(*answer.processIdentifier),
      (RunningApplication{*answer.processIdentifier, "org.example.TestWindow", "Test Window"}));
  EXPECT_EQ(runningFrom(entry), std::vector<std::int32_t>{*answer.processIdentifier});
  EXPECT_TRUE(manager_->takeActivationRequests().empty()) << "it was not to come forward";
}

TEST_F(DesktopEntryOpeningOnX11, AnActivatingOpenAsksTheWindowManagerToBringItsWindowForward) {
  const Answer answer = open(windowEntry(), {.activates = true});
  ASSERT_TRUE(answer.processIdentifier);
  const auto requests = manager_->takeActivationRequests();
  ASSERT_EQ(requests.size(), 1U);
  // The window manager does as asked: the opened application is the one in front.
  manager_->setItems(manager_->root(), "_NET_ACTIVE_WINDOW", "WINDOW", {requests[0]});
  ASSERT_TRUE(workspace_->frontmostApplication());
  EXPECT_EQ(workspace_->frontmostApplication()->processIdentifier, *answer.processIdentifier);
}

TEST_F(DesktopEntryOpeningOnX11, ARunningApplicationIsBroughtForwardRatherThanStartedAgain) {
  const fs::path entry = windowEntry();
  const Answer first = open(entry, {.activates = false});
  ASSERT_TRUE(first.processIdentifier);
  const Answer again = open(entry, {.activates = true});
  EXPECT_EQ(again.processIdentifier, first.processIdentifier);
  EXPECT_FALSE(again.error);
  EXPECT_EQ(manager_->takeActivationRequests().size(), 1U);
  EXPECT_EQ(runningFrom(entry), std::vector<std::int32_t>{*first.processIdentifier});

  const Answer another = open(entry, {.activates = false, .createsNewApplicationInstance = true});
  ASSERT_TRUE(another.processIdentifier);
  EXPECT_NE(another.processIdentifier, first.processIdentifier);
  EXPECT_EQ(runningFrom(entry).size(), 2U);
}

TEST_F(DesktopEntryOpeningOnX11, AMissingEntryOrAnExecThatCannotRunFails) {
  // A program whose interpreter does not exist: it is found, starts, and ends at once.
  const fs::path unrunnable = data_ / "unrunnable";
  std::ofstream(unrunnable) << "#!/nonexistent/interpreter\n";
  fs::permissions(unrunnable, fs::perms::owner_all);
  const auto writeEntry = [this](std::string_view name, const std::string& exec) {
    const fs::path entry = applications() / name;
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Broken\nExec=" << exec << "\n";
    return entry;
  };
  const struct {
    std::string_view name;
    fs::path entry;
    SystemError error;
  } cases[] = {
      {"missing entry",
       applications() / "org.example.Gone.desktop",
       {"NSOSStatusErrorDomain", -10814}},
      {"missing program",
       writeEntry("org.example.NoProgram.desktop", "no-such-program-lumaro"),
       {"NSOSStatusErrorDomain", -10814}},
      // The window program would start, but the entry counts as deleted.
      {"hidden entry",
       writeEntry("org.example.Hidden.desktop",
                  '"' + program_.string() + "\" " + display_.name() + " Hidden x\nHidden=true"),
       {"NSOSStatusErrorDomain", -10814}},
      {"program that cannot run",
       writeEntry("org.example.Unrunnable.desktop", unrunnable.string()),
       {"NSOSStatusErrorDomain", -10810}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = open(c.entry, {});
    EXPECT_EQ(answer.processIdentifier, std::nullopt);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain, c.error.domain);
    EXPECT_EQ(answer.error->code, c.error.code);
  }
}

}  // namespace
}  // namespace lumaro::platform
