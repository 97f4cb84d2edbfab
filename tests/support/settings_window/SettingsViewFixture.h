#pragma once

// A settings window over recording ports to the coordinator, an in-memory settings store, the
// real hooks, stores and login item service on the simulated host (with its workspace and
// pasteboard), and a virtual main queue. One list records, in order, the coordinator's calls and
// what the window does to the rest: "store" (the navigation store's current section),
// "permissions" (a permission read), "login item" (its refresh), "release" (the macro binding
// editor released) and "drop request" (the Finder request taken away). Its panels and
// confirmation are scripted alerts, and the export writes through a writer that can be made to
// fail.

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/settings/LoginItemService.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/PrivateFeatureIntegration.h"
#include "Kestrune/settings_window/SettingsEntryPoints.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"
#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "Platform/alerts/sim/SimAlerts.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/login_item/sim/SimLoginItem.h"
#include "Platform/pasteboard/sim/SimPasteboard.h"
#include "Platform/text/LocaleFormats.h"
#include "Platform/text/NumericCollator.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"
#include "tests/support/settings_window/RecordingSettingsCoordinators.h"

namespace kestrune::test {

class NoEntryPoints final : public SettingsEntryPoints {
 public:
  void setDockIconVisible(bool) override {}
  void setStatusBarIconVisible(bool) override {}
  void syncEntryPointVisibility() override {}
};

// The window owner's entry points, each call recorded as one line ("setDockIconVisible(false)")
// in a list of their own.
class RecordingEntryPoints final : public SettingsEntryPoints {
 public:
  void setDockIconVisible(bool visible) override {
    calls.push_back(std::string("setDockIconVisible(") + (visible ? "true" : "false") + ")");
  }
  void setStatusBarIconVisible(bool visible) override {
    calls.push_back(std::string("setStatusBarIconVisible(") + (visible ? "true" : "false") + ")");
  }
  void syncEntryPointVisibility() override { calls.push_back("syncEntryPointVisibility"); }

  std::vector<std::string> calls;
};

// Writes atomically, or fails every write (as a full disk would) once `fails` is set.
class ScriptedFileWriter final : public lumaro::FileWriter {
 public:
  lumaro::Expected<void, lumaro::FileError> writeAtomically(const std::filesystem::path& path,
                                                            std::span<const std::uint8_t> contents,
                                                            mode_t mode) override {
    if (fails) {
      return lumaro::unexpected(lumaro::FileError{"write", ENOSPC, path.string()});
    }
    return lumaro::writeFileAtomically(path, contents, mode);
  }

  bool fails = false;
};

class SettingsViewTest : public ::testing::Test {
 protected:
  SettingsViewTest() {
    recorders_.push_back(navigation.currentSection.onWillChange(
        [this](const SettingsSection&) { calls.push_back("store"); }));
    recorders_.push_back(loginItemService.status.onWillChange(
        [this](const LoginItemRegistrationStatus&) { calls.push_back("login item"); }));
    recorders_.push_back(macroFeature.isEditorActive.onWillChange(
        [this](const bool&) { calls.push_back("release"); }));
    recorders_.push_back(importRequests.pendingRequest.onWillChange(
        [this](const std::optional<ButtonProfileImportRequest>& request) {
          if (!request) {
            calls.push_back("drop request");
          }
        }));
  }

  // A window made now with the options; the calls of its making are forgotten.
  SettingsView& makeView(SettingsViewOptions options = {}) {
    view = std::make_unique<SettingsView>(SettingsViewServices{
                                              .coordinator = coordinator.ports(),
                                              .settings = *settings,
                                              .privateFeature = privateFeature,
                                              .macroFeature = macroFeature,
                                              .loginItemService = loginItemService,
                                              .importRequests = importRequests,
                                              .navigation = navigation,
                                              .becameActive = becameActive,
                                              .mainQueue = queue,
                                              .random = random,
                                              .texts = texts,
                                              .bundle = bundle,
                                              .entryPoints = entryPoints,
                                              .supplementalSettings = supplementalSettings,
                                              .renderingPolicy = renderingPolicy,
                                              .permissions =
                                                  [this] {
                                                    calls.push_back("permissions");
                                                    return permissionState;
                                                  },
                                              .macroCatalog = macroCatalog,
                                              .transcriptHistory = transcriptHistory,
                                              .workspace = workspace,
                                              .pasteboard = pasteboard,
                                              .logURL = folder / "logs" / "lumarolog-session.ktlog",
                                              .accessibility = accessibility,
                                              .currentCalendar = [this] { return currentCalendar; },
                                              .hostTimeZoneIdentifier = hostTimeZoneIdentifier,
                                              .shortcutCapture = shortcutCapture,
                                              .alerts = alerts,
                                              .fileWriter = fileWriter,
                                              .keyboardInjector = keyboardInjector,
                                              .applicationDesktop = applicationDesktop,

                                              .notices = &notices,
                                              .notifications = &notifications,
                                              .applicationFolders = applicationFolders,
                                          },
                                          std::move(options));
    calls.clear();
    return *view;
  }

  // A window shown on the section; the calls so far are forgotten.
  SettingsView& showView(SettingsSection section) {
    SettingsViewOptions options;
    options.initialSection = std::move(section);
    makeView(std::move(options)).appeared();
    calls.clear();
    return *view;
  }

  void select(const std::string& section) { view->navigation().selectedSection = {section}; }
  const SettingsSection& selected() { return view->navigation().selectedSection.get(); }
  std::optional<ConfigurationStatus> status() { return view->about().configurationStatus.get(); }

  std::vector<std::string> calls;
  RecordingSettingsCoordinators coordinator{calls};
  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings = domain.load();
  PrivateFeatureIntegration privateFeature{"en"};
  MacroFeatureIntegration macroFeature{"en"};
  lumaro::platform::SimLoginItem loginItem;
  LoginItemService loginItemService{loginItem};
  ButtonProfileImportRequestStore importRequests;
  SettingsNavigationStore navigation;
  lumaro::Signal<> becameActive;
  lumaro::VirtualMainQueue queue;
  lumaro::test::SequenceRandomSource random{7};
  LocalizationStore texts{
      *settings,
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en"}; }};
  lumaro::platform::BundleInformation bundle;
  RecordingEntryPoints entryPoints;
  SupplementalSettingsIntegration supplementalSettings{{}};
  SettingsVisualRenderingPolicy renderingPolicy{lumaro::platform::ProcessEnvironment{}, false};
  PermissionStatusProbe::Snapshot permissionState;
  // What the window asks about mapping profiles and macros in place of the macro feature.
  MacroFeatureCatalog* macroCatalog = nullptr;
  // The history's shared services, over a workspace with no application installed.
  lumaro::platform::LocaleFormats localeFormats{"UTC"};
  lumaro::platform::SimWorkspace workspace;
  TranscriptApplicationIconCache applicationLocations{workspace};
  lumaro::platform::text::NumericCollator nameCollator;
  TranscriptHistoryShared transcriptHistory{localeFormats, applicationLocations, nameCollator};
  // What the binding editor asks for trust with its prompt; none asks nothing.
  lumaro::platform::Accessibility* accessibility = nullptr;
  // The user's calendar and the host's zone, which the statistics page reads.
  lumaro::platform::Calendar currentCalendar = *lumaro::platform::Calendar::gregorian("UTC");
  std::string hostTimeZoneIdentifier = "UTC";
  // What the shortcut editors' recording fields record over; none records nothing.
  std::optional<ShortcutCaptureMonitor::Dependencies> shortcutCapture;
  lumaro::ScopedLogCapture log;
  lumaro::test::TemporaryFolder folder;
  // What the about page copies to (it opens through the workspace above); its log file is
  // "logs/lumarolog-session.ktlog" in the folder, which the fixture does not write.
  lumaro::platform::SimPasteboard pasteboard;
  // The target picker's and the configuration files' panels and confirmation, answered as
  // scripted, and the export's writer.
  lumaro::platform::SimAlerts alerts;
  ScriptedFileWriter fileWriter;
  // What the applications page's test button sends through; none sends nothing.
  KeyboardInjector* keyboardInjector = nullptr;

  // What the applications page's input and scroll-region editors reach; none locates nothing.
  std::optional<SettingsApplicationDesktop> applicationDesktop;
  // Where the target picker's panel looks for a folder to start in; none: the host's choice.
  std::vector<std::filesystem::path> applicationFolders;

  // The window's notice centre, over the settings' defaults and the virtual queue, and the
  // notifications its search fields register on and take focus requests from.
  NoticeCenter notices{domain.defaults, queue};
  lumaro::NotificationCenter notifications;
  std::unique_ptr<SettingsView> view;

 private:
  std::vector<lumaro::Subscription> recorders_;
};

}  // namespace kestrune::test
