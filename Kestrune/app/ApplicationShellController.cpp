#include "Kestrune/app/ApplicationShellController.h"

#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShortcuts.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/SettingsViewAssembly.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings_window/SearchFocus.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"

namespace kestrune {

namespace {

using lumaro::platform::ApplicationActivationPolicy;

std::string_view boolText(bool value) {
  return value ? "true" : "false";
}

// Where the HCI helper is installed, on the system the paths are kept for.
constexpr std::string_view kHCIHelperPath =
    "Library/PrivilegedHelperTools/com.fernwick.k4t4t.K4HCIService";

bool isExecutableFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) {
    return false;
  }
  using std::filesystem::perms;
  return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
         perms::none;
}

}  // namespace

ApplicationShellController::ApplicationShellController(ShellSurfaces& surfaces)
    : surfaces_(surfaces) {}

ApplicationShellController::~ApplicationShellController() {
  if (scope_) {
    scope_->end();
  }
  statusItemWarningBlinkTimer_.cancel();
}

void ApplicationShellController::attach(Application& application, BridgeAppModel& model,
                                        ButtonProfileImportRequestStore& importRequests,
                                        std::function<void(std::string_view)> terminate) {
  application_ = &application;
  scope_.emplace(application.host().mainQueue());
  model_ = &model;
  importRequests_ = &importRequests;
  terminate_ = std::move(terminate);
  settingsNavigation_ = std::make_unique<SettingsNavigationStore>();
  searchFocusCoordinator_ =
      std::make_unique<SearchFocusCoordinator>(application.notificationCenter());
  makeOnboardingServices();
  makeSettingsWindowServices();
  findValidation_ = searchFocusCoordinator_->registeredSections.subscribe(
      [this](const std::set<std::string>& sections) {
        surfaces_.setFindEnabled(!sections.empty());
      });
}

lumaro::MonotonicTime ApplicationShellController::uptime() const {
  return application_->host().mainQueue().clock().uptime();
}

// ---- Dock policy and the settings window ----

void ApplicationShellController::updateDockActivationPolicy(std::string_view source) {
  const std::uint64_t operation = ++entryPointOperationID_;
  const auto started = uptime();
  AppSettings& settings = application_->settings();
  const bool showDock = settings.preferences().showDockIcon.get();
  const auto target = showDock || isSettingsWindowOpen_ ? ApplicationActivationPolicy::regular
                                                        : ApplicationActivationPolicy::accessory;
  const std::string fields =
      "operation_id=" + std::to_string(operation) + " source=" + std::string(source) +
      " show_dock=" + std::string(boolText(showDock)) +
      " window_open=" + std::string(boolText(isSettingsWindowOpen_)) + " target_policy=" +
      (target == ApplicationActivationPolicy::regular ? "regular" : "accessory");
  lumaro::writeLog("UI DOCK_POLICY phase=requested " + fields);
  std::string_view result = "applied";
  std::string_view reason = "policy_active";
  if (surfaces_.activationPolicy() != target) {
    if (surfaces_.setActivationPolicy(target)) {
      surfaces_.applyApplicationIcon(settings.preferences().appIconIdentifier.get(),
                                     "activation_policy");
    } else {
      result = "failed";
      reason = "appkit_rejected";
    }
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(uptime() - started).count();
  lumaro::writeLog("UI DOCK_POLICY phase=completed result=" + std::string(result) +
                   " reason=" + std::string(reason) + " elapsed_ms=" + std::to_string(elapsed) +
                   " dock_visible=unknown " + fields);
}

void ApplicationShellController::showSettingsWindow() {
  showSettingsWindow(std::nullopt);
}

void ApplicationShellController::showSettingsWindow(std::optional<SettingsSection> initialSection) {
  // The initial section counts only for the window made now; an existing window keeps its own.
  const SettingsWindowContents contents{
      .settings = application_->settings(),
      .notices = application_->notices(),
      .localization = application_->localization(),
      .preferredLanguageTexts = application_->preferredLanguageTexts(),
      .defaults = application_->standardDefaults(),
      // The window's content is made over the application and let go before it goes.
      .makeOnboardingController = [this] { return makeOnboardingController(); },
      .makeSettingsView =
          [this](std::optional<SettingsSection> section) {
            return makeSettingsView(std::move(section));
          },
      .initialSection = std::move(initialSection),
  };
  windowsHidden_ = false;
  const bool firstShow = !settingsWindowMade_;
  if (!surfaces_.showSettingsWindow(contents)) {
    return;
  }
  settingsWindowMade_ = true;
  if (firstShow) {
    surfaces_.setSettingsWindowTitle(application_->localization().text("app.name"));
  }
  isSettingsWindowOpen_ = true;
  updateDockActivationPolicy("window_open");
}

void ApplicationShellController::settingsWindowWillClose() {
  endBindingEditing();
  isSettingsWindowOpen_ = false;
  updateDockActivationPolicy("window_close");
}

void ApplicationShellController::settingsWindowMiniaturizedChanged(bool miniaturized) {
  scope_->post([this, miniaturized] {
    surfaces_.applyApplicationIcon(application_->settings().preferences().appIconIdentifier.get(),
                                   miniaturized ? "window_miniaturized" : "window_deminiaturized");
  });
}

void ApplicationShellController::applicationDidHide() {
  surfaces_.hideApplicationWindows();
  windowsHidden_ = true;
  endBindingEditing();
}

void ApplicationShellController::endBindingEditing() {
  application_->macroFeature().endBindingEditing();
}

void ApplicationShellController::setDockIconVisible(bool visible) {
  application_->settings().preferences().showDockIcon = visible;
  updateDockActivationPolicy("dock_toggle");
}

void ApplicationShellController::setStatusBarIconVisible(bool visible) {
  application_->settings().preferences().showStatusBarIcon = visible;
  applyStatusBarIconVisibility(visible, "status_bar_toggle");
}

void ApplicationShellController::syncEntryPointVisibility() {
  updateDockActivationPolicy("configuration_import");
  applyStatusBarIconVisibility(application_->settings().preferences().showStatusBarIcon.get(),
                               "configuration_import");
}

void ApplicationShellController::activateApplication() {
  surfaces_.activateApplication();
}

void ApplicationShellController::applyApplicationIcon(const AppIconIdentifier& choice,
                                                      std::string_view source) {
  surfaces_.applyApplicationIcon(choice, source);
}

// ---- The application menu and shortcuts ----

void ApplicationShellController::configureApplicationMenu() {
  surfaces_.setApplicationMenu(applicationMenu(application_->localization()));
  surfaces_.setFindEnabled(!searchFocusCoordinator_->registeredSections->empty());
}

void ApplicationShellController::installApplicationKeyboardShortcuts() {
  surfaces_.setShortcutMonitorInstalled(true);
}

void ApplicationShellController::removeApplicationKeyboardShortcuts() {
  surfaces_.setShortcutMonitorInstalled(false);
}

void ApplicationShellController::releaseWindowContents() {
  surfaces_.releaseWindowContents();
}

void ApplicationShellController::localizationDidChange() {
  configureApplicationMenu();
  if (settingsWindowMade_) {
    surfaces_.setSettingsWindowTitle(application_->localization().text("app.name"));
  }
  applyStatusItemPresentation();
  if (hasStatusItem_) {
    rebuildStatusMenu();
  }
}

bool ApplicationShellController::handleKeyPress(const ShortcutKeyPress& press) {
  const auto shortcut = applicationShortcut(press);
  switch (shortcut.action) {
    case ApplicationShortcutAction::passOn:
      return false;
    case ApplicationShortcutAction::terminate:
      terminate_("quit");
      break;
    case ApplicationShortcutAction::closeKeyWindow:
      surfaces_.closeKeyWindow();
      break;
    case ApplicationShortcutAction::focusSearchField:
      focusVisibleSearchField();
      break;
    case ApplicationShortcutAction::requestSection:
      if (shortcut.section) {
        requestSettingsSection(shortcut.section->rawValue);
      }
      break;
  }
  return true;
}

void ApplicationShellController::requestSettingsSection(std::string_view rawValue) {
  const SettingsSection section{std::string(rawValue)};
  const auto& visible = settingsNavigation_->visibleSections.get();
  if (std::find(visible.begin(), visible.end(), section) != visible.end()) {
    settingsNavigation_->requestedSection = section;
  }
}

void ApplicationShellController::focusVisibleSearchField() {
  if (settingsWindowMade_ && surfaces_.isSettingsWindowKey() &&
      !searchFocusCoordinator_->registeredSections->empty()) {
    application_->notificationCenter().post(SearchFocusRequest::focusNotification);
  }
}

void ApplicationShellController::goMenuWillOpen() {
  surfaces_.setGoMenu(
      goMenuEntries(settingsNavigation_->visibleSections.get(), application_->localization()));
}

void ApplicationShellController::applicationMenuWillOpen() {
  surfaces_.setFindEnabled(!searchFocusCoordinator_->registeredSections->empty());
}

void ApplicationShellController::performMenuAction(MenuAction action,
                                                   const std::string& representedObject) {
  switch (action) {
    case MenuAction::none:
      break;
    case MenuAction::showAbout:
      showAbout();
      break;
    case MenuAction::hide:
      applicationDidHide();
      break;
    case MenuAction::hideOthers:
      // This desktop hides no other application's windows.
      break;
    case MenuAction::showAll:
      if (std::exchange(windowsHidden_, false)) {
        surfaces_.showHiddenApplicationWindows();
      }
      break;
    case MenuAction::quit:
      terminate_("quit");
      break;
    case MenuAction::showLog:
      showLog();
      break;
    case MenuAction::closeKeyWindow:
      surfaces_.closeKeyWindow();
      break;
    case MenuAction::undo:
    case MenuAction::redo:
    case MenuAction::cut:
    case MenuAction::copy:
    case MenuAction::paste:
    case MenuAction::selectAll:
      surfaces_.performEditAction(action);
      break;
    case MenuAction::focusSearchField:
      focusVisibleSearchField();
      break;
    case MenuAction::minimize:
      surfaces_.minimizeKeyWindow();
      break;
    case MenuAction::selectSettingsSection:
      requestSettingsSection(representedObject);
      break;
    case MenuAction::selectLanguage:
      selectLanguage(representedObject);
      break;
    case MenuAction::showSettings:
      showSettingsWindow();
      break;
    case MenuAction::toggleMacMicrophone:
      if (model_->published().macMicrophoneState->phase() !=
          MacMicrophoneSessionState::Phase::stopping) {
        model_->toggleMacMicrophone(MacMicrophoneEntry::statusMenu);
      }
      break;
    case MenuAction::reconnect:
      model_->reconnect();
      break;
  }
}

void ApplicationShellController::showAbout() {
  const LocalizationStore& texts = application_->localization();
  const std::string version =
      application_->host().bundle.shortVersion().value_or(texts.text("common.value.unknown"));
  lumaro::platform::AlertContent alert;
  alert.messageText = texts.text("app.name");
  alert.informativeText = texts.formatted("about.alert.description_with_version", {version});
  alert.buttons = {texts.text("common.action.ok")};
  surfaces_.runAlert(alert);
}

void ApplicationShellController::showLog() {
  surfaces_.openFolder(application_->logger().logURL().parent_path());
}

void ApplicationShellController::selectLanguage(std::string_view rawValue) {
  if (const auto language = lumaro::fromRaw<AppLanguage>(rawValue)) {
    application_->localization().select(*language);
  }
}

// ---- The startup permission notice ----

StartupPermissionInputs ApplicationShellController::startupInputs() const {
  const AppSettings& settings = application_->settings();
  StartupPermissionInputs inputs{
      .onboardingCompletedVersion = settings.onboarding().onboardingCompletedVersion.get(),
      .customMappingEnabled = settings.preferences().customMappingEnabled.get(),
      .voiceFnTapModeEnabled = settings.voiceAudio().voiceFnTapModeEnabled.get(),
      .voiceKeyMode = settings.voiceAudio().voiceKeyMode.get(),
      .chromecastEnabled = settings.preferences().chromecastEnabled.get(),
      .chromecastHCIButtonsEnabled = settings.preferences().chromecastHCIButtonsEnabled.get(),
      .siriRemoteEnabled = settings.preferences().siriRemoteEnabled.get(),
      .onboardingControlSource = settings.onboarding().onboardingControlSource.get(),
      .isPhoneRemoteConnectionEnabled = model_->published().isPhoneRemoteConnectionEnabled.get(),
      .webRemoteState = model_->webRemoteState(),
      .hasK4HCICandidate = model_->chromecastFeature().hasK4HCICandidate(),
  };
  for (const auto& profile : settings.profiles().remoteDeviceProfiles.get()) {
    inputs.storedRemoteModels.push_back(profile.model);
  }
  if (const auto& root = application_->host().systemRoot) {
    inputs.helperInstalled = isExecutableFile(*root / kHCIHelperPath);
  }
  return inputs;
}

bool ApplicationShellController::startupSoftwareVoiceRequired() {
  return kestrune::startupSoftwareVoiceRequired(startupInputs());
}

bool ApplicationShellController::startupBluetoothPermissionRequired() {
  return kestrune::startupBluetoothPermissionRequired(startupInputs());
}

void ApplicationShellController::runStartupPermissionCheck(
    const PermissionStatusProbe::Snapshot& snapshot) {
  if (const auto plan = startupPermissionNoticePlan(startupInputs(), snapshot)) {
    // The prompts keep waiting until the user answers the notice.
    presentStartupPermissionNotice(*plan);
    return;
  }
  model_->setAutomaticHIDPermissionRequestsDeferred(false);
}

void ApplicationShellController::presentStartupPermissionNotice(
    const StartupPermissionNoticePlan& plan) {
  showSettingsWindow(SettingsSection::about());
  settingsNavigation_->requestedSection = SettingsSection::about();
  if (!settingsWindowMade_ || startupPermissionNoticeSession_.presented) {
    return;
  }
  startupPermissionNoticeSession_.presented = true;
  const LocalizationStore& texts = application_->localization();
  const auto alert = plan.makeAlert([&texts](std::string_view key) { return texts.text(key); });
  lumaro::writeLog("APP STARTUP_PERMISSION_NOTICE phase=presented missing_count=" +
                   std::to_string(plan.issues.size()));
  presentedStartupPermissionNotice_ = plan;
  surfaces_.beginSettingsWindowSheet(alert);
}

void ApplicationShellController::coordinatorStartRequested() {
  model_->startIfNeeded();
}

void ApplicationShellController::settingsWindowSheetEnded(std::optional<std::size_t> button) {
  if (presentedStartupPermissionNotice_) {
    respondToStartupPermissionNotice(*presentedStartupPermissionNotice_, button);
  }
}

void ApplicationShellController::respondToStartupPermissionNotice(
    const StartupPermissionNoticePlan& plan, std::optional<std::size_t> button) {
  using Issue = StartupPermissionNoticePlan::Issue;
  const auto response = startupPermissionResponse(plan, button);
  if (response.opensSetupGuide) {
    surfaces_.openURL(std::string(StartupPermissionNoticePlan::setupGuideURL));
  }
  if (!response.authorize) {
    return;
  }
  model_->setAutomaticHIDPermissionRequestsDeferred(false);
  switch (*response.authorize) {
    case Issue::inputMonitoring:
      model_->requestInputMonitoringPermission();
      break;
    case Issue::accessibility:
      model_->requestAccessibilityPermission();
      break;
    case Issue::bluetooth:
      model_->openBluetoothPrivacySettings();
      break;
    case Issue::compatibilitySetup:
      break;
  }
}

}  // namespace kestrune
