// Opening applications from desktop entries on virtual time: the instance that runs already, the
// bounded wait for a started program's window, a program that hands over or ends, the launcher's
// errors and the end of the workspace, over a scripted launcher and desktop. The settings-pane
// links, which open the desktop's settings entries that this desktop shows.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/SettingsPanes.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts nothing: answers each launch as scripted, with a new process by default, and ends the
// processes the test ends.
class ScriptedLauncher final : public ApplicationLauncher {
 public:
  Expected<LaunchedApplication, SystemError> launch(const fs::path& desktopEntry) override {
    launched.push_back(desktopEntry);
    if (failure) {
      return unexpected(*failure);
    }
    return LaunchedApplication{nextProcess++};
  }
  void abandonLaunches() override {}
  bool hasEnded(std::int32_t processIdentifier) const override {
    return ended.contains(processIdentifier);
  }

  std::vector<fs::path> launched;
  std::optional<SystemError> failure;
  std::int32_t nextProcess = 500;
  std::set<std::int32_t> ended;
};

// The desktop's windows as the test shows them; records the activations asked for.
class ScriptedWindows final : public DesktopWindows {
 public:
  std::optional<std::vector<DesktopWindowOwner>> owners() const override { return shown; }
  std::optional<std::int32_t> activeProcess() const override { return std::nullopt; }
  bool activate(std::int32_t processIdentifier) const override {
    activations.push_back(processIdentifier);
    return true;
  }
  void show(std::int32_t processIdentifier, std::string className) {
    shown.push_back({processIdentifier, className, className, false});
  }

  std::vector<DesktopWindowOwner> shown;
  mutable std::vector<std::int32_t> activations;
};

struct Answer {
  std::optional<std::int32_t> processIdentifier;
  std::optional<SystemError> error;
  friend bool operator==(const Answer&, const Answer&) = default;
};

class DesktopEntryOpening : public testing::Test {
 protected:
  DesktopEntryOpening() {
    fs::create_directories(folder_ / "applications");
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n"
                              "StartupWMClass=Notes\n";
  }

  fs::path entry() const { return folder_ / "applications/org.example.Notes.desktop"; }

  // A workspace over the scripted launcher, with the scripted windows unless it has none.
  void makeWorkspace(bool withWindows = true) {
    auto windows = std::make_unique<ScriptedWindows>();
    windows_ = withWindows ? windows.get() : nullptr;
    auto launcher = std::make_unique<ScriptedLauncher>();
    launcher_ = launcher.get();
    workspace_ = std::make_unique<DesktopEntryWorkspace>(
        std::vector<fs::path>{folder_ / "applications"}, nullptr,
        DesktopEntryWorkspace::HandlerFolders{},
        withWindows ? std::unique_ptr<DesktopWindows>(std::move(windows)) : nullptr,
        DesktopEntryWorkspace::Opening{main_, launches_, std::move(launcher), {}});
  }

  void open(ApplicationOpenConfiguration configuration) {
    workspace_->openApplication(
        entry(), configuration,
        [this](std::optional<std::int32_t> process, std::optional<SystemError> error) {
          EXPECT_TRUE(main_.isCurrent()) << "answered on the main queue";
          answers_.push_back({process, std::move(error)});
        });
  }

  void advance(Duration by) { VirtualWorkQueue::advanceAll(main_, {&launches_}, by); }

  test::TemporaryFolder folder_;
  VirtualClock clock_;
  VirtualMainQueue main_{clock_};
  VirtualWorkQueue launches_{clock_};
  ScriptedLauncher* launcher_ = nullptr;
  ScriptedWindows* windows_ = nullptr;
  std::vector<Answer> answers_;
  std::unique_ptr<DesktopEntryWorkspace> workspace_;
};

TEST_F(DesktopEntryOpening, AStartedProgramIsAnsweredOnceItsProcessShowsAWindow) {
  for (const bool activates : {true, false}) {
    SCOPED_TRACE(activates);
    answers_.clear();
    makeWorkspace();
    open({.activates = activates});
    EXPECT_TRUE(launcher_->launched.empty()) << "never on the caller's queue";
    advance(300ms);
    EXPECT_EQ(launcher_->launched, std::vector<fs::path>{entry()});
    EXPECT_TRUE(answers_.empty()) << "no window yet";
    // Another process's window is not the started program's.
    windows_->show(41, "Terminal");
    windows_->show(500, "Notes");
    advance(100ms);
    EXPECT_EQ(answers_, (std::vector<Answer>{{500, std::nullopt}}));
    EXPECT_EQ(windows_->activations,
              activates ? std::vector<std::int32_t>{500} : std::vector<std::int32_t>{});
  }
}

TEST_F(DesktopEntryOpening, AnApplicationOfTheEntryThatRunsIsAnsweredUnlessANewInstanceIsAsked) {
  makeWorkspace();
  windows_->show(41, "notes");  // the entry's StartupWMClass, in any case
  open({.activates = true});
  advance(10ms);
  EXPECT_TRUE(launcher_->launched.empty());
  EXPECT_EQ(answers_, (std::vector<Answer>{{41, std::nullopt}}));
  EXPECT_EQ(windows_->activations, std::vector<std::int32_t>{41});

  open({.activates = false, .createsNewApplicationInstance = true});
  windows_->show(500, "Notes");
  advance(200ms);
  EXPECT_EQ(launcher_->launched.size(), 1U);
  EXPECT_EQ(answers_.back(), (Answer{500, std::nullopt}));
  EXPECT_EQ(windows_->activations, std::vector<std::int32_t>{41});
}

TEST_F(DesktopEntryOpening, TheLaunchersErrorsAreAnsweredAsTheyCame) {
  const SystemError errors[] = {
      applicationNotFoundError(),
      {"g-spawn-error-quark", 3, "Failed to execute child process"},
  };
  for (const auto& error : errors) {
    SCOPED_TRACE(error.domain);
    answers_.clear();
    makeWorkspace();
    launcher_->failure = error;
    open({});
    advance(10ms);
    EXPECT_EQ(answers_, (std::vector<Answer>{{std::nullopt, error}}));
    EXPECT_TRUE(windows_->activations.empty());
  }
}

TEST_F(DesktopEntryOpening, AProgramThatEndsWithoutAWindowFailsAfterItsHandOverWait) {
  makeWorkspace();
  open({});
  advance(200ms);
  launcher_->ended.insert(500);
  advance(100ms);
  advance(DesktopEntryWorkspace::kHandOverWait - 200ms);
  EXPECT_TRUE(answers_.empty()) << "an application of the entry may still show a window";
  advance(200ms);
  ASSERT_EQ(answers_.size(), 1U);
  EXPECT_EQ(answers_[0].processIdentifier, std::nullopt);
  ASSERT_TRUE(answers_[0].error);
  // The launch-failed status of the system's launch services.
  EXPECT_EQ(answers_[0].error->domain, "NSOSStatusErrorDomain");
  EXPECT_EQ(answers_[0].error->code, -10810);
}

TEST_F(DesktopEntryOpening, AProgramThatHandsOverIsAnsweredWithTheApplicationOfItsEntry) {
  makeWorkspace();
  open({.activates = true});
  advance(200ms);
  // The started program passed the open on to a process of its own and left.
  launcher_->ended.insert(500);
  advance(500ms);
  windows_->show(77, "Notes");
  advance(100ms);
  EXPECT_EQ(answers_, (std::vector<Answer>{{77, std::nullopt}}));
  EXPECT_EQ(windows_->activations, std::vector<std::int32_t>{77});
}

TEST_F(DesktopEntryOpening, AProgramStillRunningWithoutAWindowIsAnsweredAtTheBound) {
  makeWorkspace();
  open({.activates = true});
  advance(DesktopEntryWorkspace::kWindowWait - 100ms);
  EXPECT_TRUE(answers_.empty());
  advance(200ms);
  EXPECT_EQ(answers_, (std::vector<Answer>{{500, std::nullopt}}));
}

TEST_F(DesktopEntryOpening, WithoutTheDesktopsWindowsTheStartedProcessIsAnsweredAtOnce) {
  makeWorkspace(false);
  open({});
  advance(1ms);
  EXPECT_EQ(answers_, (std::vector<Answer>{{500, std::nullopt}}));
}

TEST_F(DesktopEntryOpening, AnEndedWorkspaceDropsTheOpensStillWaiting) {
  makeWorkspace();
  open({});
  advance(200ms);
  open({});  // not started yet
  workspace_.reset();
  advance(DesktopEntryWorkspace::kWindowWait * 2);
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(launches_.pendingCount(), 0U);
}

TEST(SettingsPanes, EachPaneStandsForTheDesktopsSettingsOrForNone) {
  const std::pair<std::string_view, std::optional<DesktopSettings>> cases[] = {
      {"x-apple.systempreferences:com.apple.BluetoothSettings", DesktopSettings::bluetooth},
      {"X-Apple.SystemPreferences:com.apple.BluetoothSettings", DesktopSettings::bluetooth},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth",
       DesktopSettings::bluetooth},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
       DesktopSettings::sound},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
       DesktopSettings::accessibility},
      {"x-apple.systempreferences:com.apple.Keyboard-Settings.extension",
       DesktopSettings::keyboard},
      // Udev rules grant what input monitoring stands for; no settings do.
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent", std::nullopt},
      {"x-apple.systempreferences:com.apple.preference.security", std::nullopt},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", std::nullopt},
      {"x-apple.systempreferences:com.apple.BluetoothSettings?x", std::nullopt},
      {"https://example.com/com.apple.BluetoothSettings", std::nullopt},
  };
  for (const auto& [address, settings] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(desktopSettingsForPane(address), settings);
  }
  for (const auto settings : {DesktopSettings::bluetooth, DesktopSettings::sound,
                              DesktopSettings::accessibility, DesktopSettings::keyboard}) {
    EXPECT_FALSE(desktopSettingsEntries(settings).empty());
  }
}

// Settings entries of two desktops and a stand-alone tool, under a temporary data folder.
class SettingsPaneEntries : public testing::Test {
 protected:
  SettingsPaneEntries() {
    fs::create_directories(applications());
    fs::create_directories(root_ / "bin");
    std::ofstream(root_ / "bin/settings") << "#!/bin/sh\n";
    fs::permissions(root_ / "bin/settings", fs::perms::owner_all);
    const auto write = [this](std::string_view name, std::string_view onlyShowIn) {
      std::ofstream(applications() / name)
          << "[Desktop Entry]\nType=Application\nName=Settings\nExec=settings %u\n"
          << (onlyShowIn.empty() ? "" : "OnlyShowIn=") << onlyShowIn << "\n";
    };
    write("gnome-bluetooth-panel.desktop", "GNOME;Unity;");
    write("blueman-manager.desktop", "");
    write("kcm_access.desktop", "KDE;");
    // Listed first for sound, but its program is not installed.
    std::ofstream(applications() / "gnome-sound-panel.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sound\nExec=gnome-control-center sound\n";
    // Installed and shown everywhere, but hidden: deleted.
    std::ofstream(applications() / "pavucontrol.desktop")
        << "[Desktop Entry]\nType=Application\nName=Volume\nExec=settings\nHidden=true\n";
  }

  fs::path applications() const { return root_ / "applications"; }

  std::unique_ptr<DesktopEntryWorkspace> workspace(std::vector<std::string> desktopNames) {
    auto launcher = std::make_unique<ScriptedLauncher>();
    launcher_ = launcher.get();
    return std::make_unique<DesktopEntryWorkspace>(
        std::vector<fs::path>{applications()}, nullptr,
        DesktopEntryWorkspace::HandlerFolders{{}, {root_ / "bin"}}, nullptr,
        DesktopEntryWorkspace::Opening{main_, launches_, std::move(launcher),
                                       std::move(desktopNames)});
  }

  test::TemporaryFolder root_;
  VirtualClock clock_;
  VirtualMainQueue main_{clock_};
  VirtualWorkQueue launches_{clock_};
  ScriptedLauncher* launcher_ = nullptr;
};

constexpr std::string_view kBluetoothPane = "x-apple.systempreferences:com.apple.BluetoothSettings";
constexpr std::string_view kAccessibilityPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
constexpr std::string_view kMicrophonePane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
constexpr std::string_view kInputMonitoringPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";

TEST_F(SettingsPaneEntries, EachPaneOpensTheFirstEntryThisDesktopShows) {
  const struct {
    std::vector<std::string> desktopNames;
    std::string_view pane;
    std::optional<std::string> entry;
  } cases[] = {
      {{"ubuntu", "GNOME"}, kBluetoothPane, "gnome-bluetooth-panel.desktop"},
      {{"KDE"}, kBluetoothPane, "blueman-manager.desktop"},
      {{}, kBluetoothPane, "blueman-manager.desktop"},
      {{"KDE"}, kAccessibilityPane, "kcm_access.desktop"},
      {{"GNOME"}, kAccessibilityPane, std::nullopt},
      {{"GNOME"}, kMicrophonePane, std::nullopt},
      {{}, kMicrophonePane, std::nullopt},
      {{"GNOME"}, kInputMonitoringPane, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pane) + " on " + (c.desktopNames.empty() ? "" : c.desktopNames[0]));
    const auto desktop = workspace(c.desktopNames);
    const auto found = desktop->urlForApplicationToOpen(c.pane);
    EXPECT_EQ(found ? std::optional(found->filename().string()) : std::nullopt, c.entry);
    EXPECT_EQ(desktop->openURL(c.pane), c.entry.has_value());
    const std::vector<fs::path> launched =
        c.entry ? std::vector<fs::path>{applications() / *c.entry} : std::vector<fs::path>{};
    EXPECT_EQ(launcher_->launched, launched);
  }
}

TEST_F(SettingsPaneEntries, APaneOpensNothingWithoutALauncherOrWhenTheLaunchFails) {
  EXPECT_EQ(DesktopEntryWorkspace({applications()}).urlForApplicationToOpen(kBluetoothPane),
            std::nullopt);
  EXPECT_FALSE(DesktopEntryWorkspace({applications()}).openURL(kBluetoothPane));
  const auto desktop = workspace({"GNOME"});
  launcher_->failure = applicationNotFoundError();
  EXPECT_FALSE(desktop->openURL(kBluetoothPane));
}

}  // namespace
}  // namespace lumaro::platform
