#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <memory>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

// Each backend with a way to install an application into it.
struct SimBackend {
  SimWorkspace workspace;
  fs::path install(const std::string& bundleIdentifier) {
    fs::path location = "/Applications/" + bundleIdentifier + ".app";
    workspace.installApplication(bundleIdentifier, location);
    return location;
  }
  // A bundle reporting the identifier, or no identifier.
  fs::path placeBundle(const std::string& name, std::optional<std::string> identifier) {
    fs::path location = "/Applications/" + name;
    workspace.placeApplicationBundle(location, std::move(identifier));
    return location;
  }
};

struct DesktopEntryBackend {
  test::TemporaryFolder home;
  DesktopEntryWorkspace workspace{{home / "applications"}};
  fs::path install(const std::string& bundleIdentifier) {
    fs::create_directories(home / "applications");
    fs::path entry = home / "applications" / (bundleIdentifier + ".desktop");
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Test\n";
    return entry;
  }
  fs::path placeBundle(const std::string& name, std::optional<std::string> identifier) {
    fs::path location = home / name;
    fs::create_directories(location / "Contents");
    PropertyListDictionary info{{"CFBundleName", PropertyList("Test")}};
    if (identifier) {
      info.emplace("CFBundleIdentifier", PropertyList(*identifier));
    }
    EXPECT_TRUE(writeFileAtomically(location / "Contents/Info.plist",
                                    propertyListXml(PropertyList(std::move(info))))
                    .has_value());
    return location;
  }
};

template <class Backend>
class WorkspaceContract : public testing::Test {
 protected:
  Backend backend;
  const Workspace& workspace() const { return backend.workspace; }
};

using Backends = testing::Types<SimBackend, DesktopEntryBackend>;
TYPED_TEST_SUITE(WorkspaceContract, Backends);

TYPED_TEST(WorkspaceContract, FindsInstalledApplicationsByExactBundleIdentifier) {
  EXPECT_FALSE(this->workspace().isApplicationInstalled("com.apple.Safari"));
  const fs::path location = this->backend.install("com.apple.Safari");
  EXPECT_EQ(this->workspace().urlForApplication("com.apple.Safari"), location);
  EXPECT_TRUE(this->workspace().isApplicationInstalled("com.apple.Safari"));
  EXPECT_FALSE(this->workspace().isApplicationInstalled("com.apple.Safar"));
  EXPECT_FALSE(this->workspace().isApplicationInstalled("com.apple.safari"));
  EXPECT_FALSE(this->workspace().isApplicationInstalled(""));
}

TYPED_TEST(WorkspaceContract, ReadsTheBundleIdentifierThatABundleReports) {
  const fs::path zed = this->backend.placeBundle("Zed.app", "dev.zed.Zed");
  const fs::path anonymous = this->backend.placeBundle("Anonymous.app", std::nullopt);
  EXPECT_EQ(this->workspace().bundleIdentifierOfApplication(zed), "dev.zed.Zed");
  EXPECT_EQ(this->workspace().bundleIdentifierOfApplication(anonymous), std::nullopt);
  EXPECT_EQ(this->workspace().bundleIdentifierOfApplication(zed.parent_path() / "Gone.app"),
            std::nullopt);
}

TYPED_TEST(WorkspaceContract, DeliversNoticesOnTheObserversQueueUntilTheTokenEnds) {
  VirtualMainQueue queue;
  std::vector<std::string> seen;
  WorkspaceNotificationCenter& center = this->workspace().notificationCenter();
  Subscription sleep =
      center.addObserver(WorkspaceNotification::willSleep, queue, [&] { seen.push_back("sleep"); });
  Subscription resign = center.addObserver(WorkspaceNotification::sessionDidResignActive, queue,
                                           [&] { seen.push_back("resign"); });
  Subscription secondSleep = center.addObserver(WorkspaceNotification::willSleep, queue,
                                                [&] { seen.push_back("sleep again"); });

  center.post(WorkspaceNotification::willSleep);
  center.post(WorkspaceNotification::didWake);
  EXPECT_TRUE(seen.empty()) << "never inline";
  queue.runDue();
  EXPECT_EQ(seen, (std::vector<std::string>{"sleep", "sleep again"}));

  // A delivery queued before its token ended does not run.
  seen.clear();
  center.post(WorkspaceNotification::willSleep);
  center.post(WorkspaceNotification::sessionDidResignActive);
  sleep.reset();
  queue.runDue();
  EXPECT_EQ(seen, (std::vector<std::string>{"sleep again", "resign"}));

  seen.clear();
  secondSleep.reset();
  center.post(WorkspaceNotification::willSleep);
  queue.runDue();
  EXPECT_TRUE(seen.empty());
}

TEST(WorkspaceNotificationCenter, ATokenMayOutliveItsCenterAndEndOnAnotherThread) {
  VirtualMainQueue queue;
  Subscription token;
  {
    WorkspaceNotificationCenter center;
    token = center.addObserver(WorkspaceNotification::willTerminate, queue, [] {});
    center.post(WorkspaceNotification::willTerminate);
  }
  std::async(std::launch::async, [&token] { token.reset(); }).get();
  EXPECT_EQ(queue.runDue(), 1U);
  EXPECT_FALSE(token.isActive());
}

TEST(DesktopEntryWorkspace, ABundleWithoutAReadableInformationListReportsNothing) {
  test::TemporaryFolder root;
  fs::create_directories(root / "Empty.app");
  fs::create_directories(root / "Broken.app/Contents");
  std::ofstream(root / "Broken.app/Contents/Info.plist") << "<plist><dict><key>CFBundle";
  fs::create_directories(root / "Number.app/Contents");
  EXPECT_TRUE(writeFileAtomically(
                  root / "Number.app/Contents/Info.plist",
                  propertyListXml(PropertyList(PropertyListDictionary{{"CFBundleIdentifier", 7}})))
                  .has_value());
  // A pipe in place of the list would block a reader: it is no list.
  fs::create_directories(root / "Pipe.app/Contents");
  ASSERT_EQ(::mkfifo((root / "Pipe.app/Contents/Info.plist").c_str(), 0600), 0);
  DesktopEntryWorkspace workspace({});
  for (const char* name : {"Empty.app", "Broken.app", "Number.app", "Pipe.app"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(workspace.bundleIdentifierOfApplication(root / name), std::nullopt);
  }
}

TEST(DesktopEntryWorkspace, SearchesTheFoldersInOrder) {
  test::TemporaryFolder root;
  const fs::path first = root / "home/applications";
  const fs::path second = root / "system/applications";
  fs::create_directories(first);
  fs::create_directories(second);
  std::ofstream(second / "dev.zed.Zed.desktop") << "[Desktop Entry]\n";
  std::ofstream(second / "com.google.Chrome.desktop") << "[Desktop Entry]\n";
  std::ofstream(first / "com.google.Chrome.desktop") << "[Desktop Entry]\n";
  fs::create_directories(first / "com.openai.codex.desktop");  // a folder is no entry

  DesktopEntryWorkspace workspace({root / "missing", first, second});
  EXPECT_EQ(workspace.urlForApplication("com.google.Chrome"), first / "com.google.Chrome.desktop");
  EXPECT_EQ(workspace.urlForApplication("dev.zed.Zed"), second / "dev.zed.Zed.desktop");
  EXPECT_EQ(workspace.urlForApplication("com.openai.codex"), std::nullopt);
}

TEST(DesktopEntryWorkspace, IdentifiersThatAreNoPlainFileNameFindNothing) {
  test::TemporaryFolder root;
  const fs::path folder = root / "share/applications";
  fs::create_directories(folder);
  std::ofstream(root / "share/outside.desktop") << "[Desktop Entry]\n";
  std::ofstream(root / "share/applications/..desktop") << "[Desktop Entry]\n";
  DesktopEntryWorkspace workspace({folder});
  for (std::string_view identifier :
       {std::string_view("../outside"), std::string_view("."), std::string_view(".."),
        std::string_view("a/b"), std::string_view("ok\0x", 4)}) {
    SCOPED_TRACE(identifier);
    EXPECT_EQ(workspace.urlForApplication(identifier), std::nullopt);
  }
}

TEST(DesktopEntryWorkspace, KnowsNoRunningApplicationYet) {
  DesktopEntryWorkspace workspace({});
  EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
  EXPECT_EQ(workspace.runningApplication(1), std::nullopt);
}

TEST(SimWorkspace, RunsApplicationsAndBringsOneToTheFront) {
  SimWorkspace workspace;
  const RunningApplication safari{200, "com.apple.Safari", "Safari"};
  const RunningApplication tool{300, std::nullopt, std::nullopt};
  EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
  workspace.launchApplication(safari);
  workspace.launchApplication(tool);
  EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);  // launched in the background
  EXPECT_EQ(workspace.runningApplication(300), tool);
  EXPECT_EQ(workspace.runningApplication(400), std::nullopt);

  workspace.activateApplication(200);
  EXPECT_EQ(workspace.frontmostApplication(), safari);
  workspace.activateApplication(400);  // no such application: Safari stays in front
  EXPECT_EQ(workspace.frontmostApplication(), safari);

  const RunningApplication renamed{200, "com.apple.Safari", "Safari Technology Preview"};
  workspace.launchApplication(renamed);
  EXPECT_EQ(workspace.frontmostApplication(), renamed);
  workspace.quitApplication(200);
  EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
  EXPECT_EQ(workspace.runningApplication(200), std::nullopt);

  workspace.activateApplication(300);
  workspace.clearFrontmostApplication();
  EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
  EXPECT_EQ(workspace.runningApplication(300), tool);
}

// A running application with the given state.
RunningApplicationEntry workspaceEntry(std::int32_t processIdentifier,
                                       std::optional<std::string> bundleIdentifier,
                                       bool hidden = false, bool terminated = false) {
  RunningApplicationEntry entry(
      RunningApplication{processIdentifier, std::move(bundleIdentifier), std::nullopt});
  entry.isHidden = hidden;
  entry.isTerminated = terminated;
  return entry;
}

TEST(SimWorkspace, ListsRunningApplicationsInLaunchOrderWithTheFrontOneActive) {
  SimWorkspace workspace;
  workspace.launchApplication(workspaceEntry(300, "b"));
  workspace.launchApplication(workspaceEntry(100, "a"));
  workspace.launchApplication(workspaceEntry(300, "b2"));
  workspace.activateApplication(100);
  const auto running = workspace.runningApplications();
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[0].application.bundleIdentifier, "b2");
  EXPECT_FALSE(running[0].isActive);
  EXPECT_EQ(running[1].application.processIdentifier, 100);
  EXPECT_TRUE(running[1].isActive);
  workspace.quitApplication(300);
  EXPECT_EQ(workspace.runningApplications().size(), 1u);
}

TEST(SimWorkspace, OpeningBringsTheRunningApplicationForwardOrLaunchesOne) {
  SimWorkspace workspace;
  workspace.installApplication("com.apple.Notes", "/Applications/Notes.app");
  workspace.launchApplication(workspaceEntry(41, "com.apple.Notes"));
  using Result = std::pair<std::optional<std::int32_t>, std::optional<SystemError>>;
  std::vector<Result> results;
  auto record = [&results](std::optional<std::int32_t> process, std::optional<SystemError> error) {
    results.emplace_back(process, error);
  };
  workspace.openApplication("/Applications/Notes.app", {}, record);
  EXPECT_TRUE(results.empty());  // the completion waits for the callback queue
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 41);
  workspace.failNextOpen({"NSCocoaErrorDomain", 4});
  workspace.openApplication("/Applications/Notes.app", {}, record);
  workspace.openApplication("/Applications/Missing.app", {}, record);
  workspace.openNextWithoutApplication();
  workspace.openApplication("/Applications/Notes.app", {}, record);
  EXPECT_EQ(workspace.deliverCallbacks(), 4u);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0], Result(41, std::nullopt));
  EXPECT_EQ(results[1], Result(std::nullopt, SystemError{"NSCocoaErrorDomain", 4}));
  EXPECT_EQ(results[2], Result(std::nullopt, SystemError{"NSOSStatusErrorDomain", -10814}));
  EXPECT_EQ(results[3], Result(std::nullopt, std::nullopt));

  workspace.quitApplication(41);
  workspace.openApplication("/Applications/Notes.app", {.activates = false}, record);
  workspace.deliverCallbacks();
  const auto launched = workspace.runningApplications();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(results.back().first, launched[0].application.processIdentifier);
  EXPECT_EQ(launched[0].bundleLocation, fs::path("/Applications/Notes.app"));
  EXPECT_FALSE(launched[0].isActive);
}

TEST(SimWorkspace, ActivationBringsToTheFrontUnlessKeptBehind) {
  SimWorkspace workspace;
  workspace.launchApplication(workspaceEntry(5, std::nullopt, true));
  workspace.launchApplication(workspaceEntry(6, std::nullopt));
  workspace.launchApplication(workspaceEntry(7, std::nullopt, false, true));
  EXPECT_TRUE(workspace.activate(5, true));
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 5);
  EXPECT_FALSE(workspace.runningApplications()[0].isHidden);
  workspace.keepBehindOnActivation(6);
  EXPECT_TRUE(workspace.activate(6, false));
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 5);
  EXPECT_FALSE(workspace.activate(7, false));
  EXPECT_FALSE(workspace.activate(8, false));
  EXPECT_EQ(workspace.activationRequests(), (std::vector<SimWorkspace::ActivationRequest>{
                                                {5, true}, {6, false}, {7, false}, {8, false}}));
}

TEST(DesktopEntryWorkspace, OpensNothingAndSaysSoOnItsCallbackQueue) {
  DesktopEntryWorkspace workspace({});
  std::promise<std::optional<SystemError>> reported;
  workspace.openApplication(
      "/Applications/Notes.app", {},
      [&reported](std::optional<std::int32_t>, std::optional<SystemError> error) {
        reported.set_value(error);
      });
  auto future = reported.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(future.get(), (SystemError{"NSOSStatusErrorDomain", -10814}));
  EXPECT_TRUE(workspace.runningApplications().empty());
  EXPECT_FALSE(workspace.activate(1, true));
}

TEST(Workspace, ADesktopWithoutAnOpenerOpensNoAddress) {
  const std::string pane = "x-apple.systempreferences:com.apple.BluetoothSettings";
  const std::string page = "https://example.com/download";
  EXPECT_FALSE(DesktopEntryWorkspace({}).openURL(pane));
  EXPECT_FALSE(DesktopEntryWorkspace({}).openURL(page));

  SimWorkspace workspace;
  EXPECT_TRUE(workspace.openURL(pane));
  EXPECT_TRUE(workspace.openURL(page));
  EXPECT_EQ(workspace.openedURLs(), (std::vector<std::string>{pane, page}));
}

TEST(Workspace, TheDesktopOpensAddressesThroughItsOpenerWithoutAShell) {
  SimChildProcesses processes;
  const std::filesystem::path opener(DesktopEntryWorkspace::kOpenerPath);
  processes.installProgram(opener, SimChildProcesses::exitingWith(0));
  DesktopEntryWorkspace workspace({}, &processes);
  const std::string page = "https://example.com/a b;$(reboot)";
  EXPECT_TRUE(workspace.openURL(page));
  ASSERT_EQ(processes.runs().size(), 1U);
  EXPECT_EQ(processes.runs().front().program, opener);
  EXPECT_EQ(processes.runs().front().arguments, std::vector<std::string>{page});

  // Addresses the opener would misread, or that the desktop has no handler for, are refused.
  for (const std::string& refused :
       {std::string(), std::string("--help"), std::string("https://example.com/\nx"),
        std::string("x-apple.systempreferences:com.apple.BluetoothSettings")}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(workspace.openURL(refused));
  }
  EXPECT_EQ(processes.runs().size(), 1U);

  processes.installProgram(opener, SimChildProcesses::exitingWith(4));
  EXPECT_FALSE(workspace.openURL(page));
  processes.installProgram(opener, SimChildProcesses::timingOut());
  EXPECT_FALSE(workspace.openURL(page));
}

}  // namespace
}  // namespace lumaro::platform
