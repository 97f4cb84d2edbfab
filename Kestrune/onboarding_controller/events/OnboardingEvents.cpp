// The window's events: its appearing with the two refresh timers, the application becoming
// active and the launch deep link, and the observers of the coordinator and the settings.

#include "Kestrune/onboarding_controller/events/OnboardingEvents.h"

#include <algorithm>
#include <string>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingApplicationActivity.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/events/OnboardingEventsPort.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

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

OnboardingEvents::OnboardingEvents(Services services, OnboardingEventsPort& port)
    : mainQueue_(services.mainQueue),
      onboarding_(services.onboarding),
      profiles_(services.profiles),
      voiceAudio_(services.voiceAudio),
      preferences_(services.preferences),
      coordinator_(services.coordinator),
      application_(services.application),
      stateChanged_(services.stateChanged),
      permissionRefreshInForegroundOverride_(services.permissionRefreshInForegroundOverride),
      siriRemotePackageInstalled_(services.siriRemotePackageInstalled),
      port_(port) {}

OnboardingEvents::~OnboardingEvents() = default;

void OnboardingEvents::appear() {
  observeEvents();
  onboarding_.beginOnboardingSiriRemoteTrial();
  const auto physical = port_.availablePhysicalControlSources();
  const bool siriRemoteOffered =
      std::ranges::find(physical, OnboardingControlSource::siriRemote) != physical.end();
  lumaro::writeLog(std::string("ONBOARDING SIRI_REMOTE phase=availability installed=") +
                   (siriRemotePackageInstalled_ ? "true" : "false") +
                   " available=" + (siriRemoteOffered ? "true" : "false"));
  port_.refreshPermissionStates();
  port_.refreshVoiceToolAvailability();
  prepareForStep(onboarding_.onboardingStep.get());
  port_.refreshSecureInputState();

  runtimeRefreshTimer_.replace(mainQueue_.scheduleRepeating(
      kRuntimeRefreshInterval, kRuntimeRefreshInterval, [this] { runtimeRefreshTick(); }));
  permissionRefreshTimer_.replace(mainQueue_.scheduleRepeating(
      kPermissionRefreshInterval, kPermissionRefreshInterval, [this] { permissionRefreshTick(); }));
}

void OnboardingEvents::observeEvents() {
  subscriptions_.clear();
  port_.startFollowingFailureReason();
  observeShell();
  observeCoordinator();
  observeSettings();
  observeFailureReasonInputs();
}

void OnboardingEvents::observeShell() {
  subscriptions_.push_back(
      application_.becameActive().connect([this] { applicationBecameActive(); }));
  subscriptions_.push_back(application_.launchDeepLinkReceived().connect(
      [this](const std::optional<std::string>& source) {
        if (source == kMelraDeepLinkSource) {
          port_.refreshVoiceToolAvailability();
        }
      }));
}

void OnboardingEvents::observeCoordinator() {
  subscriptions_.push_back(onEveryChange(
      coordinator_.isConnected(), [this](bool) { port_.routeConnectedPhysicalRemoteIfNeeded(); }));
  subscriptions_.push_back(coordinator_.activeRemoteButtons().onDidChange(
      [this](const std::set<RemoteButton>& held) { port_.physicalRemoteButtonsObserved(held); }));
  subscriptions_.push_back(coordinator_.lastRemoteButtonPress().onDidChange(
      [this](const std::optional<RemoteButton>& press) {
        if (press) {
          port_.physicalRemoteButtonsObserved({*press});
        }
      }));
  subscriptions_.push_back(coordinator_.lastMobileRemoteButtonObservation().onDidChange(
      [this](const std::optional<MobileRemoteButtonObservation>& observation) {
        if (observation) {
          port_.companionRemoteButtonObserved(*observation);
        }
      }));
  // A stream begins and ends on the edges of the value; a repeated assignment is no new edge.
  subscriptions_.push_back(onEveryChange(coordinator_.isStreaming(), [this](bool streaming) {
    port_.voiceStreamingChanged(streaming);
  }));
  subscriptions_.push_back(
      onEveryChange(coordinator_.hasReceivedCurrentVoiceSamples(),
                    [this](bool received) { port_.voiceSamplesReceivedChanged(received); }));
}

void OnboardingEvents::observeSettings() {
  subscriptions_.push_back(onEveryChange(onboarding_.onboardingStep,
                                         [this](OnboardingStep step) { prepareForStep(step); }));
  subscriptions_.push_back(
      onEveryChange(onboarding_.onboardingVoiceTool,
                    [this](OnboardingVoiceTool) { port_.onboardingVoiceToolChanged(); }));
  subscriptions_.push_back(
      onEveryChange(voiceAudio_.selectedAudioDeviceUID,
                    [this](const std::string&) { port_.selectedAudioDeviceChanged(); }));
}

void OnboardingEvents::observeFailureReasonInputs() {
  // What the failure reason reads: the coordinator (announced before each change), the
  // settings of the flow, and the window's own state.
  subscriptions_.push_back(
      coordinator_.objectWillChange().connect([this] { port_.failureReasonInputsChanged(); }));
  const auto onSettingChange = [this](const auto& property) {
    subscriptions_.push_back(
        property.onDidChange([this](const auto&) { port_.failureReasonInputsChanged(); }));
  };
  onSettingChange(onboarding_.onboardingStep);
  onSettingChange(onboarding_.onboardingRemoteAvailability);
  onSettingChange(onboarding_.onboardingControlMethod);
  onSettingChange(onboarding_.onboardingControlSource);
  onSettingChange(voiceAudio_.selectedAudioDeviceUID);
  onSettingChange(preferences_.siriRemoteNeedsUserAction);
  subscriptions_.push_back(stateChanged_.connect([this] { port_.failureReasonInputsChanged(); }));
}

void OnboardingEvents::runtimeRefreshTick() {
  port_.refreshSecureInputState();
  switch (onboarding_.onboardingStep.get()) {
    case OnboardingStep::voiceTool:
      port_.refreshSystemFunctionKeyUsage();
      break;
    case OnboardingStep::voiceTest:
      port_.refreshSelectedVoiceToolRuntimeState();
      break;
    default:
      break;
  }
  runtimeTicked_.emit();
}

void OnboardingEvents::permissionRefreshTick() {
  const bool inFront = permissionRefreshInForegroundOverride_.value_or(application_.isActive());
  if (inFront) {
    port_.refreshPermissionStates();
  }
}

void OnboardingEvents::applicationBecameActive() {
  port_.refreshPermissionStates();
  switch (onboarding_.onboardingStep.get()) {
    case OnboardingStep::voiceTool:
      port_.refreshVoiceToolAvailability();
      port_.refreshSelectedInputMethodStatus();
      port_.refreshSystemFunctionKeyUsage();
      break;
    case OnboardingStep::remoteAvailability:
      port_.routeConnectedPhysicalRemoteIfNeeded();
      break;
    case OnboardingStep::remote:
      port_.prepareSelectedControlConnection();
      break;
    case OnboardingStep::audio:
      coordinator_.refreshAudioDevices();
      break;
    case OnboardingStep::voiceTest:
      port_.requestTranscriptFocus();
      break;
    case OnboardingStep::complete:
      port_.prepareSelectedControlConnection();
      coordinator_.refreshAudioDevices();
      break;
    default:
      break;
  }
}

}  // namespace kestrune
