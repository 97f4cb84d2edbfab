#include "Kestrune/app/KestruneAppDelegate.h"

#include <csignal>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShell.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/LaunchPolicy.h"
#include "Kestrune/app/StatusItemPresentation.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/diagnostics/AppEnvironmentSnapshot.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/signals/SignalSources.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

using lumaro::platform::WorkspaceNotification;

// The termination reason a signal gives: "sigterm", "sigint".
std::string terminationReason(int signal) {
  switch (signal) {
    case SIGTERM:
      return "sigterm";
    case SIGINT:
      return "sigint";
    default:
      return "signal_" + std::to_string(signal);
  }
}

struct WorkspaceAudioEvent {
  WorkspaceNotification notification;
  SystemAudioLifecycleEvent event;
};

// The desktop's notices the audio path follows, in the order they are logged.
constexpr WorkspaceAudioEvent kWorkspaceAudioEvents[] = {
    {WorkspaceNotification::screensDidSleep, SystemAudioLifecycleEvent::screenDidSleep},
    {WorkspaceNotification::screensDidWake, SystemAudioLifecycleEvent::screenDidWake},
    {WorkspaceNotification::sessionDidResignActive,
     SystemAudioLifecycleEvent::sessionDidResignActive},
    {WorkspaceNotification::sessionDidBecomeActive,
     SystemAudioLifecycleEvent::sessionDidBecomeActive},
    {WorkspaceNotification::willSleep, SystemAudioLifecycleEvent::systemWillSleep},
    {WorkspaceNotification::didWake, SystemAudioLifecycleEvent::systemDidWake},
};

}  // namespace

KestruneAppDelegate::KestruneAppDelegate(Application& application, ApplicationShell& shell,
                                         lumaro::WorkQueueFactory workQueues,
                                         std::optional<std::string> bootSession,
                                         HIDReportRunLoop::ThreadHooks hidReportThreads)
    : application_(application), shell_(shell), scope_(application.host().mainQueue()) {
  auto dependencies =
      bridgeAppModelDependencies(application, std::move(workQueues), std::move(bootSession));
  dependencies.hidReportThreadHooks = std::move(hidReportThreads);
  model_ = std::make_unique<BridgeAppModel>(std::move(dependencies));
}

KestruneAppDelegate::~KestruneAppDelegate() {
  scope_.end();
  workspaceAudioLifecycleObservers_.clear();
  subscriptions_.clear();
  terminationSignalSources_.reset();
}

void KestruneAppDelegate::applicationDidFinishLaunching() {
  const Host& host = application_.host();
  AppSettings& settings = application_.settings();
  lumaro::writeLog("APP BUILD diagnostic_schema=3 phase=completed result=metadata_observed " +
                   FirstUseDiagnosticSnapshot::buildIdentityFields(host.bundle.infoDictionary()));
  const auto environment = AppEnvironmentSnapshot::current(
      settings.environmentSettingsValues(), bundleTextLookupOf(host.bundle),
      ProcessInformation::of(host.process), host.process.preferredLanguages, "");
  if (auto event = environment.publicEvent(*host.random)) {
    application_.logger().record(*event);
  }
  observeAppIconPreference();
  installTerminationSignalHandlers();
  shell_.configureApplicationMenu();
  shell_.installApplicationKeyboardShortcuts();
  shell_.applyStatusBarIconVisibility(settings.preferences().showStatusBarIcon.get(), "launch");
  observeModel();
  observeLocalization();
  observePhoneRemoteButtonTitles();
  installWorkspaceAudioLifecycleObservers();

  const bool deferred =
      permissionPromptDeferral(
          {
              .onboardingCompletedVersion = settings.onboarding().onboardingCompletedVersion.get(),
              .customMappingEnabled = settings.preferences().customMappingEnabled.get(),
              .voiceFnTapModeEnabled = settings.voiceAudio().voiceFnTapModeEnabled.get(),
              .voiceKeyMode = settings.voiceAudio().voiceKeyMode.get(),
              .startupSoftwareVoiceRequired = shell_.startupSoftwareVoiceRequired(),
              .startupBluetoothPermissionRequired = shell_.startupBluetoothPermissionRequired(),
          })
          .has_value();
  if (deferred) {
    model_->setAutomaticHIDPermissionRequestsDeferred(true);
  }
  if (startsCoordinatorAtLaunch(settings.onboarding().onboardingCompletedVersion.get(),
                                settings.onboarding().onboardingStep.get())) {
    model_->startIfNeeded();
  }
  shell_.refreshMenuStatus();

  const auto entry = entryWindowDecision({
      .onboardingCompletedVersion = settings.onboarding().onboardingCompletedVersion.get(),
      .openMainWindowAtLaunch = settings.preferences().openMainWindowAtLaunch.get(),
      .showDockIcon = settings.preferences().showDockIcon.get(),
      .showStatusBarIcon = settings.preferences().showStatusBarIcon.get(),
  });
  if (entry.recoveryLogLine) {
    lumaro::writeLog(*entry.recoveryLogLine);
  }
  if (entry.opensSettingsWindow) {
    scope_.post([this] { shell_.showSettingsWindow(); });
  }
  if (deferred) {
    application_.permissionStatusProbe().fetch(scope_.hop<PermissionStatusProbe::Snapshot>(
        [this](PermissionStatusProbe::Snapshot snapshot) {
          shell_.runStartupPermissionCheck(snapshot);
        }));
  }
}

void KestruneAppDelegate::applicationDidBecomeActive() {
  model_->refreshBluetoothDiscovery(false);
  model_->refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::foreground);
  model_->refreshHIDAfterPermissionChange();
  shell_.applicationDidBecomeActive();
}

void KestruneAppDelegate::terminate(std::string_view reason) {
  if (std::exchange(terminating_, true)) {
    return;
  }
  lumaro::writeLog("APP TERMINATE reason=" + std::string(reason));
  applicationWillTerminate();
  application_.quitEventLoop();
}

void KestruneAppDelegate::applicationWillTerminate() {
  if (std::exchange(terminated_, true)) {
    return;
  }
  terminating_ = true;
  // The windows' content goes while what it is over still runs.
  shell_.releaseWindowContents();
  // The desktop's own notice of the end, for whoever observes it on a later turn.
  application_.host().workspace->notificationCenter().post(WorkspaceNotification::willTerminate);
  model_->stop();
  application_.settings().onboarding().discardOnboardingVoiceTrial();
  if (terminationSignalSources_) {
    terminationSignalSources_->cancel();
  }
  terminationSignalSources_.reset();
  shell_.removeApplicationKeyboardShortcuts();
  workspaceAudioLifecycleObservers_.clear();
  lumaro::writeLog("SYSTEM AUDIO observers_stopped");
  // The settings' last changes are on disk before the process ends (a failure is reported as
  // any write's is).
  (void)application_.standardDefaults().synchronize();
  application_.logger().flush();
}

void KestruneAppDelegate::observeAppIconPreference() {
  std::optional<AppIconIdentifier> applied;
  // The current choice arrives at once, so the icon is applied at launch; a repeat is not.
  subscriptions_.push_back(application_.settings().preferences().appIconIdentifier.subscribe(
      [this, applied](const AppIconIdentifier& choice) mutable {
        if (std::exchange(applied, choice) != choice) {
          shell_.applyApplicationIcon(choice, "preference");
        }
      }));
}

void KestruneAppDelegate::installTerminationSignalHandlers() {
  terminationSignalSources_ = std::make_unique<lumaro::platform::SignalSources>(
      std::vector<int>{SIGTERM, SIGINT}, application_.host().mainQueue(),
      [this](int signal) { terminate(terminationReason(signal)); });
}

void KestruneAppDelegate::observeModel() {
  const BridgeAppModelPublished& published = model_->published();
  auto menuStatus = [this](const auto&) { shell_.refreshMenuStatus(); };
  auto presentation = [this](const auto&) { refreshStatusItemPresentation(); };
  subscriptions_.push_back(published.macMicrophoneState.onDidChange(menuStatus));
  subscriptions_.push_back(published.isConnected.onDidChange(presentation));
  subscriptions_.push_back(published.isPhoneRemoteConnected.onDidChange(presentation));
  subscriptions_.push_back(published.isWatchRemoteConnected.onDidChange(presentation));
  subscriptions_.push_back(published.webRemoteState.onDidChange(presentation));
  subscriptions_.push_back(published.isStreaming.onDidChange(presentation));
  subscriptions_.push_back(published.voiceSessionWarningLevel.onDidChange(presentation));
  refreshStatusItemPresentation();
  subscriptions_.push_back(published.connectionStatus.onDidChange(menuStatus));
  subscriptions_.push_back(published.audioStatus.onDidChange(menuStatus));
  subscriptions_.push_back(published.hidStatus.onDidChange(menuStatus));
  subscriptions_.push_back(published.isStreaming.onDidChange(menuStatus));
}

void KestruneAppDelegate::refreshStatusItemPresentation() {
  const auto presentation = statusItemPresentation(model_->published());
  // The same presentation twice in a row is drawn once.
  if (std::exchange(lastPresentation_, static_cast<int>(presentation)) ==
      static_cast<int>(presentation)) {
    return;
  }
  shell_.refreshStatusItemPresentation(presentation);
}

void KestruneAppDelegate::observeLocalization() {
  bool first = true;
  subscriptions_.push_back(application_.localization().subscribeLocale(
      [this, first](const lumaro::platform::Locale&) mutable {
        // The current locale arrives at once; only a change retitles the surfaces.
        if (std::exchange(first, false)) {
          return;
        }
        refreshStatusItemPresentation();
        shell_.localizationDidChange();
      }));
}

void KestruneAppDelegate::observePhoneRemoteButtonTitles() {
  AppSettings& settings = application_.settings();
  auto push = [this](const auto&) {
    const AppSettings& current = application_.settings();
    model_->updatePhoneRemoteButtonTitles(
        current.profiles().buttonBindings.get(), current.profiles().buttonShortcuts.get(),
        current.profiles().buttonApplicationProfileIDs.get(),
        current.profiles().customApplicationProfiles.get(), application_.localization());
  };
  subscriptions_.push_back(settings.profiles().buttonBindings.onDidChange(push));
  subscriptions_.push_back(settings.profiles().buttonShortcuts.onDidChange(push));
  subscriptions_.push_back(settings.profiles().buttonApplicationProfileIDs.onDidChange(push));
  subscriptions_.push_back(settings.profiles().customApplicationProfiles.onDidChange(push));
  subscriptions_.push_back(application_.localization().subscribeLocale(push));
}

void KestruneAppDelegate::installWorkspaceAudioLifecycleObservers() {
  const Host& host = application_.host();
  std::vector<lumaro::Subscription> observers;
  std::string events;
  for (const auto& [notification, event] : kWorkspaceAudioEvents) {
    observers.push_back(host.workspace->notificationCenter().addObserver(
        notification, host.mainQueue(),
        [this, event = event] { model_->handleSystemAudioLifecycle(event); }));
    events += (events.empty() ? "" : ",") + std::string(lumaro::toRaw(event));
  }
  workspaceAudioLifecycleObservers_ = std::move(observers);
  lumaro::writeLog("SYSTEM AUDIO observers_started events=" + events);
}

}  // namespace kestrune
