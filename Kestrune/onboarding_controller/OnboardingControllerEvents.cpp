// The window's events: its appearing with the two refresh timers, the application becoming
// active and the launch deep link, the observers of the coordinator and the settings, and the
// failure reason derived again after each change of what it reads.

#include <algorithm>
#include <string>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingApplicationActivity.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

constexpr lumaro::Duration kRuntimeRefreshInterval = lumaro::fromSeconds(1.0);
constexpr lumaro::Duration kPermissionRefreshInterval = lumaro::fromSeconds(2.0);
// The launch deep link of this source says that the tool's own set-up has changed what is
// installed.
constexpr std::string_view kMelraDeepLinkSource = "melra";

// Calls `handler` with each assigned value that differs from the one before it (a published
// value announces equal assignments too).
template <class T, class Handler>
lumaro::Subscription onEveryChange(const lumaro::Published<T>& property, Handler handler) {
  return property.onDidChange([last = property.get(), handler](const T& value) mutable {
    if (value == last) {
      return;
    }
    last = value;
    handler(value);
  });
}

}  // namespace

void OnboardingController::appear() {
  observeEvents();
  AppSettings& settings = dependencies_.settings;
  settings.beginOnboardingSiriRemoteTrial();
  const auto physical = availablePhysicalControlSources();
  const bool siriRemoteOffered =
      std::ranges::find(physical, OnboardingControlSource::siriRemote) != physical.end();
  lumaro::writeLog(std::string("ONBOARDING SIRI_REMOTE phase=availability installed=") +
                   (siriRemotePackageInstalled_ ? "true" : "false") +
                   " available=" + (siriRemoteOffered ? "true" : "false"));
  refreshPermissionStates();
  refreshVoiceToolAvailability();
  prepareForStep(settings.onboardingStep.get());
  refreshSecureInputState();

  lumaro::MainQueue& queue = dependencies_.mainQueue;
  runtimeRefreshTimer_.replace(queue.scheduleRepeating(
      kRuntimeRefreshInterval, kRuntimeRefreshInterval, [this] { runtimeRefreshTick(); }));
  permissionRefreshTimer_.replace(queue.scheduleRepeating(
      kPermissionRefreshInterval, kPermissionRefreshInterval, [this] { permissionRefreshTick(); }));
}

void OnboardingController::observeEvents() {
  subscriptions_.clear();
  derivedFailureReason_ = failureReason();
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  AppSettings& settings = dependencies_.settings;
  OnboardingApplicationActivity& application = dependencies_.application;
  std::vector<lumaro::Subscription>& subscriptions = subscriptions_;

  subscriptions.push_back(
      application.becameActive().connect([this] { applicationBecameActive(); }));
  subscriptions.push_back(application.launchDeepLinkReceived().connect(
      [this](const std::optional<std::string>& source) {
        if (source == kMelraDeepLinkSource) {
          refreshVoiceToolAvailability();
        }
      }));

  subscriptions.push_back(onEveryChange(coordinator.isConnected(),
                                        [this](bool) { routeConnectedPhysicalRemoteIfNeeded(); }));
  subscriptions.push_back(coordinator.activeRemoteButtons().onDidChange(
      [this](const std::set<RemoteButton>& held) { physicalRemoteButtonsObserved(held); }));
  subscriptions.push_back(coordinator.lastRemoteButtonPress().onDidChange(
      [this](const std::optional<RemoteButton>& press) {
        if (press) {
          physicalRemoteButtonsObserved({*press});
        }
      }));
  subscriptions.push_back(coordinator.lastMobileRemoteButtonObservation().onDidChange(
      [this](const std::optional<MobileRemoteButtonObservation>& observation) {
        if (observation) {
          companionRemoteButtonObserved(*observation);
        }
      }));
  // A stream begins and ends on the edges of the value; a repeated assignment is no new edge.
  subscriptions.push_back(onEveryChange(
      coordinator.isStreaming(), [this](bool streaming) { voiceStreamingChanged(streaming); }));
  subscriptions.push_back(
      onEveryChange(coordinator.hasReceivedCurrentVoiceSamples(),
                    [this](bool received) { voiceSamplesReceivedChanged(received); }));
  subscriptions.push_back(onEveryChange(settings.onboardingStep,
                                        [this](OnboardingStep step) { prepareForStep(step); }));
  subscriptions.push_back(onEveryChange(
      settings.onboardingVoiceTool, [this](OnboardingVoiceTool) { onboardingVoiceToolChanged(); }));
  subscriptions.push_back(
      onEveryChange(settings.selectedAudioDeviceUID,
                    [this](const std::string&) { selectedAudioDeviceChanged(); }));

  // What the failure reason reads: the coordinator (announced before each change), the
  // settings of the flow, and the window's own state.
  subscriptions.push_back(
      coordinator.objectWillChange().connect([this] { failureReasonInputsChanged(); }));
  const auto onSettingChange = [this](const auto& property) {
    subscriptions_.push_back(
        property.onDidChange([this](const auto&) { failureReasonInputsChanged(); }));
  };
  onSettingChange(settings.onboardingStep);
  onSettingChange(settings.onboardingRemoteAvailability);
  onSettingChange(settings.onboardingControlMethod);
  onSettingChange(settings.onboardingControlSource);
  onSettingChange(settings.selectedAudioDeviceUID);
  onSettingChange(settings.siriRemoteNeedsUserAction);
  subscriptions.push_back(stateChanged_.connect([this] { failureReasonInputsChanged(); }));
}

void OnboardingController::failureReasonInputsChanged() {
  if (failureReasonCheck_.isPending()) {
    return;
  }
  failureReasonCheck_.replace(dependencies_.mainQueue.postAfter(lumaro::Duration::zero(), [this] {
    const std::optional<FirstUseFailureReason> reason = failureReason();
    if (reason == derivedFailureReason_) {
      return;
    }
    derivedFailureReason_ = reason;
    recordFailureTransition(reason);
  }));
}

void OnboardingController::runtimeRefreshTick() {
  refreshSecureInputState();
  switch (dependencies_.settings.onboardingStep.get()) {
    case OnboardingStep::voiceTool:
      refreshSystemFunctionKeyUsage();
      break;
    case OnboardingStep::voiceTest:
      refreshSelectedVoiceToolRuntimeState();
      break;
    default:
      break;
  }
  runtimeTicked_.emit();
}

void OnboardingController::permissionRefreshTick() {
  const bool inFront =
      options_.permissionRefreshInForegroundOverride.value_or(dependencies_.application.isActive());
  if (inFront) {
    refreshPermissionStates();
  }
}

void OnboardingController::applicationBecameActive() {
  refreshPermissionStates();
  switch (dependencies_.settings.onboardingStep.get()) {
    case OnboardingStep::voiceTool:
      refreshVoiceToolAvailability();
      refreshSelectedInputMethodStatus();
      refreshSystemFunctionKeyUsage();
      break;
    case OnboardingStep::remoteAvailability:
      routeConnectedPhysicalRemoteIfNeeded();
      break;
    case OnboardingStep::remote:
      prepareSelectedControlConnection();
      break;
    case OnboardingStep::audio:
      dependencies_.coordinator.refreshAudioDevices();
      break;
    case OnboardingStep::voiceTest:
      requestTranscriptFocus();
      break;
    case OnboardingStep::complete:
      prepareSelectedControlConnection();
      dependencies_.coordinator.refreshAudioDevices();
      break;
    default:
      break;
  }
}

}  // namespace kestrune
