#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <future>
#include <memory>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/workspace/linux/DesktopEntryFiles.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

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

// Well-formed desktop entries, each named by its application's identifier.
fs::path goodDesktopEntries() {
  return test::sourceRoot() / "tests/Platform/workspace/desktop_entries";
}
// The desktop entries the desktop-entry fuzz target keeps as named bad inputs.
fs::path badDesktopEntry(std::string_view name) {
  return test::sourceRoot() / "fuzz/inputs/desktop_entry_files" / name;
}

TEST(DesktopEntryWorkspace, AnEntryReportsItsFileNameAsIdentifierWithItsNameAndIcon) {
  DesktopEntryWorkspace workspace({goodDesktopEntries()});
  const auto editor = workspace.urlForApplication("org.example.TextEditor");
  ASSERT_TRUE(editor);
  // The untranslated Name; an entry has no display name apart from it.
  EXPECT_EQ(workspace.applicationBundleInformation(*editor),
            (ApplicationBundleInformation{.identifier = "org.example.TextEditor",
                                          .name = "Text Editor"}));
  // A picked entry resolves to the identifier it was found by.
  EXPECT_EQ(workspace.bundleIdentifierOfApplication(*editor), "org.example.TextEditor");
  EXPECT_EQ(workspace.iconForApplication(*editor),
            ApplicationIcon(ApplicationIconName{"org.example.TextEditor"}));
  const auto painter = workspace.urlForApplication("org.example.Painter");
  ASSERT_TRUE(painter);
  EXPECT_EQ(workspace.iconForApplication(*painter),
            ApplicationIcon(ApplicationIconFile{"/opt/painter/share/painter.png"}));
}

TEST(DesktopEntryWorkspace, BadEntriesReportNoNameOrIconTheyDoNotHold) {
  DesktopEntryWorkspace workspace({});
  // Keys outside the entry's group count for nothing; without the group it is no entry.
  EXPECT_EQ(workspace.applicationBundleInformation(badDesktopEntry("noGroup.desktop")),
            std::nullopt);
  EXPECT_EQ(workspace.iconForApplication(badDesktopEntry("noGroup.desktop")), std::nullopt);
  EXPECT_EQ(workspace.applicationBundleInformation(badDesktopEntry("keyBeforeGroup.desktop")),
            ApplicationBundleInformation{.identifier = "keyBeforeGroup"});
  EXPECT_EQ(workspace.iconForApplication(badDesktopEntry("keyBeforeGroup.desktop")), std::nullopt);
  EXPECT_EQ(workspace.applicationBundleInformation(badDesktopEntry("nulInName.desktop")),
            ApplicationBundleInformation{.identifier = "nulInName"});
  EXPECT_EQ(workspace.iconForApplication(badDesktopEntry("nulInName.desktop")), std::nullopt);

  const std::pair<std::string_view, std::optional<ApplicationIcon>> icons[] = {
      {"[Desktop Entry]\nIcon=\n", std::nullopt},
      {"[Desktop Entry]\nIcon=icons/melra.png\n", std::nullopt},
      {"[Desktop Entry]\nIcon[de]=de\nIcon = melra\nIcon=second\n", ApplicationIconName{"melra"}},
      {"[Desktop Action New]\nIcon=action\n", std::nullopt},
  };
  for (const auto& [entry, icon] : icons) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(desktopEntryIcon(entry), icon);
  }
}

TEST(DesktopEntryWorkspace, AnEntryLargerThanAKeyFileCanBeReportsNothing) {
  test::TemporaryFolder root;
  const auto write = [&](const std::string& identifier, std::uintmax_t size) {
    std::string text = "[Desktop Entry]\nName=Big\nIcon=big\n#";
    text.resize(size - 1, 'x');
    text += '\n';
    std::ofstream(root / (identifier + ".desktop"), std::ios::binary) << text;
    return root / (identifier + ".desktop");
  };
  DesktopEntryWorkspace workspace({root.path()});
  const fs::path largest = write("largest", 1 << 20);
  const fs::path tooLarge = write("tooLarge", (1 << 20) + 1);
  EXPECT_EQ(workspace.applicationBundleInformation(largest),
            (ApplicationBundleInformation{.identifier = "largest", .name = "Big"}));
  EXPECT_EQ(workspace.applicationBundleInformation(tooLarge), std::nullopt);
  EXPECT_EQ(workspace.bundleIdentifierOfApplication(tooLarge), std::nullopt);
  EXPECT_EQ(workspace.iconForApplication(tooLarge), std::nullopt);
}

TEST(DesktopEntryWorkspace, ABundleReportsItsIdentifierAndBothNames) {
  test::TemporaryFolder root;
  fs::create_directories(root / "Notes.app/Contents");
  ASSERT_TRUE(writeFileAtomically(root / "Notes.app/Contents/Info.plist",
                                  propertyListXml(PropertyList(PropertyListDictionary{
                                      {"CFBundleIdentifier", PropertyList("com.apple.Notes")},
                                      {"CFBundleDisplayName", PropertyList("Notes")},
                                      {"CFBundleName", PropertyList("NotesApp")}})))
                  .has_value());
  DesktopEntryWorkspace workspace({});
  EXPECT_EQ(workspace.applicationBundleInformation(root / "Notes.app"),
            (ApplicationBundleInformation{
                .identifier = "com.apple.Notes", .displayName = "Notes", .name = "NotesApp"}));
  EXPECT_EQ(workspace.iconForApplication(root / "Notes.app"), std::nullopt);
}

TEST(DesktopEntryWorkspace, TheGoodEntriesAreOnesDesktopFileValidateAccepts) {
  if (test::commandOutput("command -v desktop-file-validate").empty()) {
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  }
  for (const auto& entry : fs::directory_iterator(goodDesktopEntries())) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(test::commandOutput("desktop-file-validate '" + entry.path().string() + "' 2>&1"),
              "");
  }
}

TEST(SimWorkspace, ReportsThePlacedBundlesAndIcons) {
  SimWorkspace workspace;
  workspace.placeApplicationBundle(
      "/Applications/Notes.app",
      ApplicationBundleInformation{.identifier = "com.apple.Notes", .displayName = "Notes"});
  workspace.setApplicationIcon("/Applications/Notes.app", ApplicationIconName{"notes"});
  EXPECT_EQ(workspace.applicationBundleInformation("/Applications/Notes.app")->displayName,
            "Notes");
  EXPECT_EQ(workspace.bundleIdentifierOfApplication("/Applications/Notes.app"), "com.apple.Notes");
  EXPECT_EQ(workspace.iconForApplication("/Applications/Notes.app"),
            ApplicationIcon(ApplicationIconName{"notes"}));
  EXPECT_EQ(workspace.applicationBundleInformation("/Applications/Gone.app"), std::nullopt);
  EXPECT_EQ(workspace.iconForApplication("/Applications/Gone.app"), std::nullopt);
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

TEST(Workspace, TheSchemeOfAnAddress) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"melra://launch", "melra"},
      {"Melra:launch", "melra"},
      {"x-apple.systempreferences:com.apple.BluetoothSettings", "x-apple.systempreferences"},
      {"svn+ssh://host", "svn+ssh"},
      {"melra", std::nullopt},
      {":launch", std::nullopt},
      {"1melra://launch", std::nullopt},
      {"mel ra://launch", std::nullopt},
      {"/usr/bin/melra:x", std::nullopt},
  };
  for (const auto& [address, scheme] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(urlScheme(address), scheme);
  }
}

TEST(Workspace, FileAddressesEscapeEveryByteThatCouldChangeWhatTheyName) {
  EXPECT_EQ(fileAddress("/home/user/.local/state/k4t4t"), "file:///home/user/.local/state/k4t4t");
  EXPECT_EQ(fileAddress("/tmp/My Logs/a#b?c%d/\xC3\xA9~_-"),
            "file:///tmp/My%20Logs/a%23b%3Fc%25d/%C3%A9~_-");
  EXPECT_TRUE(fileAddress("relative/logs").starts_with("file:///"));
  EXPECT_TRUE(fileAddress("relative/logs").ends_with("/relative/logs"));
}

TEST(SimWorkspace, OpensAddressesWithTheRegisteredHandlerOfTheirScheme) {
  SimWorkspace workspace;
  EXPECT_EQ(workspace.urlForApplicationToOpen("melra://launch"), std::nullopt);
  workspace.registerURLHandler("Melra", "/Applications/Melra.app");
  EXPECT_EQ(workspace.urlForApplicationToOpen("MELRA://launch"), "/Applications/Melra.app");
  EXPECT_EQ(workspace.urlForApplicationToOpen("melrax://launch"), std::nullopt);
  EXPECT_EQ(workspace.urlForApplicationToOpen("melra"), std::nullopt);

  // The system's settings open the settings panes until the desktop has none.
  const std::string pane = "x-apple.systempreferences:com.apple.BluetoothSettings";
  EXPECT_EQ(workspace.urlForApplicationToOpen(pane), "/System/Applications/System Settings.app");
  EXPECT_TRUE(workspace.openURL(pane));
  workspace.removeURLHandler("X-Apple.SystemPreferences");
  EXPECT_EQ(workspace.urlForApplicationToOpen(pane), std::nullopt);
  EXPECT_FALSE(workspace.openURL(pane));
  EXPECT_TRUE(workspace.openURL("melra://launch"));
  EXPECT_EQ(workspace.openedURLs(), (std::vector<std::string>{pane, "melra://launch"}));
}

TEST(DesktopEntryFiles, DefaultApplicationsComeFromTheirGroupOnly) {
  constexpr std::string_view kMime = "x-scheme-handler/melra";
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"[Default Applications]\nx-scheme-handler/melra=a.desktop;b.desktop;\n",
       {"a.desktop", "b.desktop"}},
      {"[Default Applications]\r\nx-scheme-handler/melra = a.desktop\r\n", {"a.desktop"}},
      // The first line naming the type decides, even an empty one.
      {"[Default Applications]\nx-scheme-handler/melra=\nx-scheme-handler/melra=b.desktop\n", {}},
      {"[Added Associations]\nx-scheme-handler/melra=a.desktop\n", {}},
      {"x-scheme-handler/melra=a.desktop\n[Default Applications]\n", {}},
      // A header that does not close ends the group it interrupts.
      {"[Default Applications]\n[Default Applications\nx-scheme-handler/melra=a.desktop\n", {}},
      {"[Default Applications]\nx-scheme-handler/melra\n#x-scheme-handler/melra=c.desktop\n"
       "x-scheme-handler/melrax=d.desktop\nx-scheme-handler/melra=b.desktop",
       {"b.desktop"}},
      {std::string_view("[Default Applications]\nx-scheme-handler/melra=a\0.desktop\n", 56),
       {std::string("a\0.desktop", 10)}},
  };
  for (const auto& [list, applications] : cases) {
    SCOPED_TRACE(list);
    EXPECT_EQ(defaultApplicationsFor(list, kMime), applications);
  }
}

TEST(DesktopEntryFiles, AnEntryShowsOnTheFirstDesktopItNames) {
  const struct {
    std::string_view entry;
    std::vector<std::string> desktops;
    bool shown;
  } cases[] = {
      {"[Desktop Entry]\n", {}, true},
      {"[Desktop Entry]\n", {"GNOME"}, true},
      {"[Desktop Entry]\nOnlyShowIn=GNOME;Unity;\n", {}, false},
      {"[Desktop Entry]\nOnlyShowIn=GNOME;Unity;\n", {"ubuntu", "GNOME"}, true},
      {"[Desktop Entry]\nOnlyShowIn=GNOME;\n", {"KDE"}, false},
      {"[Desktop Entry]\nNotShowIn=KDE;\n", {"KDE"}, false},
      {"[Desktop Entry]\nNotShowIn=KDE;\n", {"XFCE"}, true},
      // The session's first name that either list holds decides.
      {"[Desktop Entry]\nOnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n", {"ubuntu", "GNOME"}, false},
      {"[Desktop Entry]\nOnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n", {"GNOME", "ubuntu"}, true},
      // Names are compared exactly, and only the first line of a key counts.
      {"[Desktop Entry]\nOnlyShowIn=gnome;\n", {"GNOME"}, false},
      {"[Desktop Entry]\nOnlyShowIn=KDE;\nOnlyShowIn=GNOME;\n", {"GNOME"}, false},
      {"[Desktop Action New]\nOnlyShowIn=KDE;\n", {"GNOME"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(isShownOnDesktops(readDesktopEntry(c.entry), c.desktops), c.shown);
  }
}

TEST(DesktopEntryFiles, ReadsTheProgramAndTypesOfAnEntry) {
  const auto keys = readDesktopEntry(
      "# comment\n[Desktop Action New]\nExec=elsewhere\n[Desktop Entry]\nName=Melra\n"
      "Exec[de]=localised\nExec=\"/opt/Melra Tools/melra\" %u\nExec=second\n"
      "MimeType=text/plain;x-scheme-handler/melra;\n");
  EXPECT_EQ(keys.exec, "\"/opt/Melra Tools/melra\" %u");
  EXPECT_EQ(keys.mimeTypes, (std::vector<std::string>{"text/plain", "x-scheme-handler/melra"}));
  EXPECT_EQ(readDesktopEntry("[Desktop Entry\nExec=melra\n"), DesktopEntryKeys{});

  const std::pair<std::string_view, std::optional<std::string>> programs[] = {
      {"melra %u", "melra"},
      {"  /usr/bin/melra", "/usr/bin/melra"},
      {"\"/opt/Melra Tools/melra\" %u", "/opt/Melra Tools/melra"},
      {R"("/opt/a\"b" x)", "/opt/a\"b"},
      {"\"/opt/unclosed", std::nullopt},
      {"\"\" %u", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& [exec, program] : programs) {
    SCOPED_TRACE(exec);
    EXPECT_EQ(execProgram(exec), program);
  }
}

// XDG folders of a desktop user under a temporary root, for the workspace and for xdg-mime.
class SchemeHandlerFolders : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& folder : {configHome(), configDirs()[0], configDirs()[1],
                               dataHome() / "applications", dataDir() / "applications", bin()}) {
      fs::create_directories(folder);
    }
    // The program the installed entries start.
    writeText(bin() / "melra-app", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin() / "melra-app", fs::perms::owner_all);
  }

  fs::path home() const { return root_.path() / "home"; }
  fs::path configHome() const { return root_.path() / "config"; }
  std::vector<fs::path> configDirs() const {
    return {root_.path() / "etc-first", root_.path() / "etc-second"};
  }
  fs::path dataHome() const { return root_.path() / "data"; }
  fs::path dataDir() const { return root_.path() / "share"; }
  fs::path bin() const { return root_.path() / "bin"; }

  static void writeText(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string entry(std::string_view exec, std::string_view mimeTypes = "") {
    return "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + std::string(exec) +
           "\nMimeType=" + std::string(mimeTypes) + "\n";
  }
  static std::string defaultFor(std::string_view applications) {
    return "[Default Applications]\nx-scheme-handler/melra=" + std::string(applications) + "\n";
  }

  // The file name of the handler the workspace finds; empty when it finds none.
  std::string workspaceHandler() const {
    DesktopEntryWorkspace workspace({dataHome() / "applications", dataDir() / "applications"},
                                    nullptr,
                                    {{configHome(), configDirs()[0], configDirs()[1],
                                      dataHome() / "applications", dataDir() / "applications"},
                                     {bin(), "/usr/bin", "/bin"}});
    const auto handler = workspace.urlForApplicationToOpen("melra://launch");
    return handler ? handler->filename().string() : std::string();
  }
  // What xdg-mime answers over the same folders, with no desktop named, so that it takes its
  // generic path; none when it is not installed.
  std::optional<std::string> xdgMimeHandler() const {
    if (test::commandOutput("command -v xdg-mime").empty()) {
      return std::nullopt;
    }
    const std::string command = "env -i PATH='" + bin().string() + ":/usr/bin:/bin' HOME='" +
                                home().string() + "' XDG_CONFIG_HOME='" + configHome().string() +
                                "' XDG_CONFIG_DIRS='" + configDirs()[0].string() + ":" +
                                configDirs()[1].string() + "' XDG_DATA_HOME='" +
                                dataHome().string() + "' XDG_DATA_DIRS='" + dataDir().string() +
                                "' xdg-mime query default x-scheme-handler/melra";
    std::string output = test::commandOutput(command);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
      output.pop_back();
    }
    return output;
  }
  void expectHandler(std::string_view expected) const {
    EXPECT_EQ(workspaceHandler(), expected);
    const auto reference = xdgMimeHandler();
    if (!reference) {
      GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed: the answer is not cross-checked";
    }
    EXPECT_EQ(*reference, expected) << "xdg-mime disagrees";
  }

  test::TemporaryFolder root_;
};

TEST_F(SchemeHandlerFolders, AnExplicitDefaultWinsOverADeclaredType) {
  writeText(dataDir() / "applications/alpha.desktop",
            entry("melra-app %u", "x-scheme-handler/melra;"));
  writeText(dataHome() / "applications/melra.desktop", entry("melra-app %u"));
  writeText(configHome() / "mimeapps.list",
            "[Added Associations]\nx-scheme-handler/melra=alpha.desktop;\n" +
                defaultFor("melra.desktop;"));
  expectHandler("melra.desktop");
}

TEST_F(SchemeHandlerFolders, AnUninstalledDefaultGivesWayToALaterFoldersDefault) {
  // Named first, but not installed: one has no desktop file, one a program not on the path.
  writeText(configHome() / "mimeapps.list", defaultFor("gone.desktop"));
  writeText(dataDir() / "applications/broken.desktop", entry("no-such-program %u"));
  writeText(configDirs()[0] / "mimeapps.list", defaultFor("broken.desktop"));
  writeText(dataDir() / "applications/melra.desktop", entry(bin().string() + "/melra-app %u"));
  writeText(dataDir() / "applications/mimeapps.list", defaultFor("melra.desktop;"));
  expectHandler("melra.desktop");
}

TEST_F(SchemeHandlerFolders, WithoutADefaultTheFirstEntryDeclaringTheTypeOpensIt) {
  writeText(dataHome() / "applications/aaa.desktop", entry("melra-app", "text/plain;"));
  writeText(dataHome() / "applications/melra-handler.desktop",
            entry("melra-app %u", "text/plain;x-scheme-handler/melra;"));
  writeText(dataDir() / "applications/aaa-system.desktop",
            entry("melra-app %u", "x-scheme-handler/melra;"));
  expectHandler("melra-handler.desktop");
}

TEST_F(SchemeHandlerFolders, NoHandlerWithoutDefaultOrDeclaration) {
  writeText(dataHome() / "applications/editor.desktop", entry("melra-app", "text/plain;"));
  writeText(configHome() / "mimeapps.list", defaultFor("gone.desktop"));
  expectHandler("");
}

// xdg-mime's generic lookup reads no Hidden key: these are not checked against it.
TEST_F(SchemeHandlerFolders, AHiddenEntryDeletesItsApplicationInEveryLaterFolder) {
  writeText(dataDir() / "applications/melra.desktop",
            entry("melra-app %u", "x-scheme-handler/melra;"));
  writeText(dataHome() / "applications/melra.desktop",
            entry("melra-app %u", "x-scheme-handler/melra;") + "Hidden=true\n");
  writeText(configHome() / "mimeapps.list", defaultFor("melra.desktop;"));
  const struct {
    std::string_view step;
    std::function<void()> make;
    std::string handler;
  } steps[] = {
      {"named and declaring the type, in both folders", [] {}, ""},
      {"another entry declares the type",
       [this] {
         writeText(dataDir() / "applications/other.desktop",
                   entry("melra-app %u", "x-scheme-handler/melra;"));
       },
       "other.desktop"},
      {"a later default names another, hidden in its only folder",
       [this] {
         writeText(dataDir() / "applications/zzz.desktop", entry("melra-app %u") + "Hidden=1\n");
         writeText(configHome() / "mimeapps.list", defaultFor("melra.desktop;zzz.desktop;"));
       },
       "other.desktop"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.make();
    EXPECT_EQ(workspaceHandler(), step.handler);
  }
}

TEST_F(SchemeHandlerFolders, ListedNamesThatAreNoDesktopFileNameAreNotFollowed) {
  fs::create_directories(root_.path() / "elsewhere");
  writeText(root_.path() / "elsewhere/melra.desktop", entry("melra-app %u"));
  writeText(configHome() / "mimeapps.list",
            defaultFor("../../elsewhere/melra.desktop;melra;.desktop;"));
  EXPECT_EQ(workspaceHandler(), "");
}

}  // namespace
}  // namespace lumaro::platform
