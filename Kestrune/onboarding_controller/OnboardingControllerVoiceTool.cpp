// The voice tool's binding and launch: whether the choice is usable, the plan the remote's voice
// button drives it with, staging that plan as a trial, launching the tool, and the installed
// and running states the window keeps of the tools.

#include <array>
#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

// The tools whose installed state the window keeps, in this order.
constexpr std::array kDetectedVoiceTools{OnboardingVoiceTool::doubao, OnboardingVoiceTool::weixin,
                                         OnboardingVoiceTool::typeless, OnboardingVoiceTool::melra,
                                         OnboardingVoiceTool::other};
// The tools whose absence the voice-tool page reports together.
constexpr std::array kRecognizedVoiceTools{OnboardingVoiceTool::doubao, OnboardingVoiceTool::weixin,
                                           OnboardingVoiceTool::typeless,
                                           OnboardingVoiceTool::melra};

constexpr std::string_view kBluetoothPrivacyAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth";

// Typeless and Melra are applications that must run to take dictation.
bool isApplicationTool(OnboardingVoiceTool tool) {
  const VoiceToolIntegrationKind kind = VoiceToolAdapterProfile::profile(tool).integrationKind;
  return kind == VoiceToolIntegrationKind::applicationBundle ||
         kind == VoiceToolIntegrationKind::publicURLScheme;
}

}  // namespace

bool OnboardingController::voiceToolSelectionIsValid() const {
  const OnboardingVoiceTool tool = dependencies_.settings.onboardingVoiceTool.get();
  switch (tool) {
    case OnboardingVoiceTool::melra:
    case OnboardingVoiceTool::other:
      return true;
    case OnboardingVoiceTool::unselected:
      return false;
    case OnboardingVoiceTool::doubao:
    case OnboardingVoiceTool::weixin:
    case OnboardingVoiceTool::typeless: {
      const auto entry = state_.voiceToolAvailability.find(tool);
      return entry != state_.voiceToolAvailability.end() &&
             entry->second == OnboardingVoiceToolAvailability::available;
    }
  }
  return false;
}

std::optional<OnboardingVoicePairingPlan> OnboardingController::proposedPairingPlan() const {
  const AppSettings& settings = dependencies_.settings;
  const OnboardingVoiceTool tool = settings.onboardingVoiceTool.get();
  std::optional<VoiceToolUserBinding> userBinding;
  if (const auto& staged = settings.stagedVoiceToolBinding.get(); staged && staged->tool == tool) {
    userBinding = staged;
  } else if (const auto& verified = settings.verifiedVoiceToolBinding.get();
             verified && verified->tool == tool &&
             verified->validationState == VoiceToolBindingValidationState::verified) {
    userBinding = verified;
  }
  // Onboarding always proposes the Fn key as the voice key.
  return OnboardingVoicePairingPlan::resolve(tool, settings.onboardingControlSource.get(),
                                             settings.onboardingPreferredGesture.get(), userBinding,
                                             true);
}

bool OnboardingController::inputMethodGuideStepsCompleted() const {
  const auto steps = inputMethodGuideSteps(dependencies_.settings.onboardingVoiceTool.get());
  if (steps.empty()) {
    return false;
  }
  for (const OnboardingInputMethodGuideStep& step : steps) {
    if (!state_.completedInputMethodGuideSteps.contains(step.id)) {
      return false;
    }
  }
  return true;
}

bool OnboardingController::allRecognizedVoiceToolsUnavailable() const {
  for (OnboardingVoiceTool tool : kRecognizedVoiceTools) {
    const auto entry = state_.voiceToolAvailability.find(tool);
    if (entry == state_.voiceToolAvailability.end() ||
        entry->second != OnboardingVoiceToolAvailability::notInstalled) {
      return false;
    }
  }
  return true;
}

VoiceGestureMode OnboardingController::resolvedVoiceGestureMode() const {
  if (const auto plan = proposedPairingPlan()) {
    return plan->binding.gestureMode;
  }
  const AppSettings& settings = dependencies_.settings;
  if (const auto preferred = settings.onboardingPreferredGesture.get()) {
    return *preferred;
  }
  return VoiceToolAdapterProfile::profile(settings.onboardingVoiceTool.get())
      .defaultGesture.value_or(VoiceGestureMode::hold);
}

void OnboardingController::stageCurrentDocumentedPairingPlanIfPossible() {
  AppSettings& settings = dependencies_.settings;
  if (settings.onboardingVoiceBindingPreference.get() !=
      OnboardingVoiceBindingPreference::documentedDefault) {
    return;
  }
  const std::optional<OnboardingVoicePairingPlan> plan = proposedPairingPlan();
  if (!plan) {
    return;
  }
  settings.beginOnboardingVoiceTrial(*plan);
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  coordinator.setVoiceKeyMode(plan->binding.shortcut);
  coordinator.setVoiceFnTapModeEnabled(plan->fnTapModeEnabled);
  if (plan->chromecastVoiceMode) {
    coordinator.syncChromecastRuntimeState();
  }
}

void OnboardingController::ensureSelectedVoiceToolRunning() {
  const OnboardingVoiceTool tool = dependencies_.settings.onboardingVoiceTool.get();
  if (!isApplicationTool(tool)) {
    return;
  }
  if (const auto entry = state_.voiceToolRuntimeState.find(tool);
      entry != state_.voiceToolRuntimeState.end() &&
      entry->second == OnboardingVoiceToolRuntimeState::running) {
    return;
  }
  if (options_.interactionProbe) {
    options_.interactionProbe->launchedVoiceTools.push_back(tool);
    return;
  }
  launchSelectedVoiceTool(false, "auto_launch");
}

void OnboardingController::openSelectedVoiceTool() {
  if (options_.interactionProbe) {
    options_.interactionProbe->launchedVoiceTools.push_back(
        dependencies_.settings.onboardingVoiceTool.get());
    refreshSelectedVoiceToolRuntimeState();
    return;
  }
  launchSelectedVoiceTool(true, "open");
}

void OnboardingController::launchSelectedVoiceTool(bool activates, std::string_view event) {
  const OnboardingVoiceTool tool = dependencies_.settings.onboardingVoiceTool.get();
  // The workspace may answer on a queue of its own.
  dependencies_.voiceTools.launchApplication(
      tool, activates, scope_.hop<bool>([this, tool, event = std::string(event)](bool launched) {
        lumaro::writeLog("ONBOARDING VOICE_TOOL " + event +
                         " tool=" + std::string(lumaro::toRaw(tool)) +
                         " success=" + (launched ? "true" : "false"));
        refreshSelectedVoiceToolRuntimeState();
      }));
}

std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>
OnboardingController::detectVoiceToolAvailability() const {
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> availability;
  for (OnboardingVoiceTool tool : kDetectedVoiceTools) {
    availability[tool] = dependencies_.voiceTools.availability(tool);
  }
  return availability;
}

void OnboardingController::openBluetoothPrivacySettings() {
  openAddress(std::string(kBluetoothPrivacyAddress));
}

void OnboardingController::refreshVoiceToolAvailability() {
  auto availability = options_.voiceToolAvailabilityOverride
                          ? *options_.voiceToolAvailabilityOverride
                          : detectVoiceToolAvailability();
  update([&](OnboardingControllerState& state) {
    state.voiceToolAvailability = std::move(availability);
  });
  refreshSelectedVoiceToolRuntimeState();
}

void OnboardingController::refreshSelectedVoiceToolRuntimeState() {
  const OnboardingVoiceTool tool = dependencies_.settings.onboardingVoiceTool.get();
  const OnboardingVoiceToolRuntimeState runtime = dependencies_.voiceTools.runtimeState(tool);
  update([&](OnboardingControllerState& state) { state.voiceToolRuntimeState[tool] = runtime; });
}

}  // namespace kestrune
