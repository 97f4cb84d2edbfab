// The voice tool's binding and launch: whether the choice is usable, the plan the remote's voice
// button drives it with, staging that plan as a trial, launching the tool, the installed and
// running states the window keeps of the tools, the chosen input method's status and the Fn
// key's setting.

#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolBinding.h"

#include <array>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"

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

// Typeless and Melra are applications that must run to take dictation.
bool isApplicationTool(OnboardingVoiceTool tool) {
  const VoiceToolIntegrationKind kind = VoiceToolAdapterProfile::profile(tool).integrationKind;
  return kind == VoiceToolIntegrationKind::applicationBundle ||
         kind == VoiceToolIntegrationKind::publicURLScheme;
}

}  // namespace

OnboardingVoiceToolBinding::OnboardingVoiceToolBinding(Services services, Writes writes)
    : settings_(services.settings),
      coordinator_(services.coordinator),
      voiceTools_(services.voiceTools),
      defaults_(services.defaults),
      inputSourceSwitcher_(services.inputSourceSwitcher),
      probe_(services.probe),
      allowsInputSourceSwitching_(services.allowsInputSourceSwitching),
      systemFunctionKeyAvailableOverride_(services.systemFunctionKeyAvailableOverride),
      voiceToolAvailabilityOverride_(services.voiceToolAvailabilityOverride),
      scope_(services.scope),
      state_(writes.state) {
  OnboardingVoiceToolState initial;
  initial.voiceToolAvailability = voiceToolAvailabilityOverride_ ? *voiceToolAvailabilityOverride_
                                                                 : detectVoiceToolAvailability();
  initial.systemFunctionKeyUsage = currentSystemFunctionKeyUsage(defaults_);
  initial.voiceKeyMigrationSource = settings_.pendingOnboardingVoiceKeyMigration.get();
  state_.start(std::move(initial));
}

void OnboardingVoiceToolBinding::arrange(const OnboardingVoiceToolState& arranged) {
  state_.update([&](OnboardingVoiceToolState& state) { state = arranged; });
}

bool OnboardingVoiceToolBinding::voiceToolSelectionIsValid() const {
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  switch (tool) {
    case OnboardingVoiceTool::melra:
    case OnboardingVoiceTool::other:
      return true;
    case OnboardingVoiceTool::unselected:
      return false;
    case OnboardingVoiceTool::doubao:
    case OnboardingVoiceTool::weixin:
    case OnboardingVoiceTool::typeless: {
      const auto entry = state_->voiceToolAvailability.find(tool);
      return entry != state_->voiceToolAvailability.end() &&
             entry->second == OnboardingVoiceToolAvailability::available;
    }
  }
  return false;
}

std::optional<OnboardingVoicePairingPlan> OnboardingVoiceToolBinding::proposedPairingPlan() const {
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  std::optional<VoiceToolUserBinding> userBinding;
  if (const auto& staged = settings_.stagedVoiceToolBinding.get(); staged && staged->tool == tool) {
    userBinding = staged;
  } else if (const auto& verified = settings_.verifiedVoiceToolBinding.get();
             verified && verified->tool == tool &&
             verified->validationState == VoiceToolBindingValidationState::verified) {
    userBinding = verified;
  }
  // Onboarding always proposes the Fn key as the voice key.
  return OnboardingVoicePairingPlan::resolve(tool, settings_.onboardingControlSource.get(),
                                             settings_.onboardingPreferredGesture.get(),
                                             userBinding, true);
}

bool OnboardingVoiceToolBinding::allRecognizedVoiceToolsUnavailable() const {
  for (OnboardingVoiceTool tool : kRecognizedVoiceTools) {
    const auto entry = state_->voiceToolAvailability.find(tool);
    if (entry == state_->voiceToolAvailability.end() ||
        entry->second != OnboardingVoiceToolAvailability::notInstalled) {
      return false;
    }
  }
  return true;
}

VoiceGestureMode OnboardingVoiceToolBinding::resolvedVoiceGestureMode() const {
  if (const auto plan = proposedPairingPlan()) {
    return plan->binding.gestureMode;
  }
  if (const auto preferred = settings_.onboardingPreferredGesture.get()) {
    return *preferred;
  }
  return VoiceToolAdapterProfile::profile(settings_.onboardingVoiceTool.get())
      .defaultGesture.value_or(VoiceGestureMode::hold);
}

std::string OnboardingVoiceToolBinding::externalToolExpectedVoiceKeyDiagnosticValue() const {
  const std::optional<OnboardingVoicePairingPlan> plan = proposedPairingPlan();
  if (!plan) {
    return "unresolved";
  }
  return std::string(lumaro::toRaw(plan->binding.shortcut)) + "_" +
         std::string(lumaro::toRaw(plan->binding.gestureMode));
}

void OnboardingVoiceToolBinding::stageCurrentDocumentedPairingPlanIfPossible() {
  if (settings_.onboardingVoiceBindingPreference.get() !=
      OnboardingVoiceBindingPreference::documentedDefault) {
    return;
  }
  const std::optional<OnboardingVoicePairingPlan> plan = proposedPairingPlan();
  if (!plan) {
    return;
  }
  settings_.beginOnboardingVoiceTrial(*plan);
  coordinator_.setVoiceKeyMode(plan->binding.shortcut);
  coordinator_.setVoiceFnTapModeEnabled(plan->fnTapModeEnabled);
  if (plan->chromecastVoiceMode) {
    coordinator_.syncChromecastRuntimeState();
  }
}

bool OnboardingVoiceToolBinding::selectedVoiceToolRuntimeReady() const {
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  if (!isApplicationTool(tool)) {
    return true;
  }
  const auto entry = state_->voiceToolRuntimeState.find(tool);
  return entry != state_->voiceToolRuntimeState.end() &&
         entry->second == OnboardingVoiceToolRuntimeState::running;
}

void OnboardingVoiceToolBinding::ensureSelectedVoiceToolRunning() {
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  if (!isApplicationTool(tool)) {
    return;
  }
  if (const auto entry = state_->voiceToolRuntimeState.find(tool);
      entry != state_->voiceToolRuntimeState.end() &&
      entry->second == OnboardingVoiceToolRuntimeState::running) {
    return;
  }
  if (probe_ != nullptr) {
    probe_->launchedVoiceTools.push_back(tool);
    return;
  }
  launchSelectedVoiceTool(false, "auto_launch");
}

void OnboardingVoiceToolBinding::openSelectedVoiceTool() {
  if (probe_ != nullptr) {
    probe_->launchedVoiceTools.push_back(settings_.onboardingVoiceTool.get());
    refreshSelectedVoiceToolRuntimeState();
    return;
  }
  launchSelectedVoiceTool(true, "open");
}

void OnboardingVoiceToolBinding::launchSelectedVoiceTool(bool activates, std::string_view event) {
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  // The workspace may answer on a queue of its own.
  voiceTools_.launchApplication(
      tool, activates, scope_.hop<bool>([this, tool, event = std::string(event)](bool launched) {
        lumaro::writeLog("ONBOARDING VOICE_TOOL " + event +
                         " tool=" + std::string(lumaro::toRaw(tool)) +
                         " success=" + (launched ? "true" : "false"));
        refreshSelectedVoiceToolRuntimeState();
      }));
}

std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>
OnboardingVoiceToolBinding::detectVoiceToolAvailability() const {
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> availability;
  for (OnboardingVoiceTool tool : kDetectedVoiceTools) {
    availability[tool] = voiceTools_.availability(tool);
  }
  return availability;
}

void OnboardingVoiceToolBinding::refreshVoiceToolAvailability() {
  auto availability = voiceToolAvailabilityOverride_ ? *voiceToolAvailabilityOverride_
                                                     : detectVoiceToolAvailability();
  state_.update([&](OnboardingVoiceToolState& state) {
    state.voiceToolAvailability = std::move(availability);
  });
  refreshSelectedVoiceToolRuntimeState();
}

void OnboardingVoiceToolBinding::refreshSelectedVoiceToolRuntimeState() {
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  const OnboardingVoiceToolRuntimeState runtime = voiceTools_.runtimeState(tool);
  state_.update(
      [&](OnboardingVoiceToolState& state) { state.voiceToolRuntimeState[tool] = runtime; });
}

void OnboardingVoiceToolBinding::refreshSelectedInputMethodStatus() {
  if (settings_.onboardingStep.get() != OnboardingStep::voiceTool) {
    return;
  }
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  const std::optional<std::string_view> identifier = inputSourceIdentifier(tool);
  const auto store = [&](OnboardingInputSourceSwitchResult result) {
    state_.update([&](OnboardingVoiceToolState& state) { state.inputSourceSwitchResult = result; });
  };
  if (!identifier) {
    store(OnboardingInputSourceSwitchResult::notApplicable);
    return;
  }
  if (probe_ != nullptr && !allowsInputSourceSwitching_) {
    store(OnboardingInputSourceSwitchResult::notSelected);
    return;
  }
  // Only observes: switching is the guide's explicit action.
  OnboardingInputSourceSwitchResult result = OnboardingInputSourceSwitchResult::unavailable;
  if (inputSourceSwitcher_.inputSource(*identifier, true)) {
    result = inputSourceSwitcher_.isSelected(tool) ? OnboardingInputSourceSwitchResult::selected
                                                   : OnboardingInputSourceSwitchResult::notSelected;
  }
  store(result);
  lumaro::writeLog("ONBOARDING INPUT SOURCE tool=" + std::string(lumaro::toRaw(tool)) +
                   " observed=" + std::string(lumaro::toRaw(result)));
}

void OnboardingVoiceToolBinding::activateSelectedInputMethod() {
  if (settings_.onboardingStep.get() != OnboardingStep::voiceTool) {
    return;
  }
  const OnboardingVoiceTool tool = settings_.onboardingVoiceTool.get();
  if (tool != OnboardingVoiceTool::doubao && tool != OnboardingVoiceTool::weixin) {
    return;
  }
  if (!allowsInputSourceSwitching_) {
    // Nothing on the machine may be switched: the row only shows the outcome it would reach.
    state_.update([](OnboardingVoiceToolState& state) {
      state.inputSourceSwitchResult = OnboardingInputSourceSwitchResult::selected;
    });
    return;
  }
  const OnboardingInputSourceSwitchResult result = inputSourceSwitcher_.selectIfNeeded(tool);
  state_.update(
      [result](OnboardingVoiceToolState& state) { state.inputSourceSwitchResult = result; });
  lumaro::writeLog("ONBOARDING INPUT SOURCE tool=" + std::string(lumaro::toRaw(tool)) +
                   " action=explicit_user result=" + std::string(lumaro::toRaw(result)));
}

void OnboardingVoiceToolBinding::refreshSystemFunctionKeyUsage() {
  if (systemFunctionKeyAvailableOverride_) {
    return;
  }
  const OnboardingSystemFunctionKeyUsage usage = currentSystemFunctionKeyUsage(defaults_);
  state_.update([&](OnboardingVoiceToolState& state) { state.systemFunctionKeyUsage = usage; });
}

bool OnboardingVoiceToolBinding::systemFunctionKeyAvailable() const {
  return systemFunctionKeyAvailableOverride_.value_or(state_->systemFunctionKeyUsage ==
                                                      OnboardingSystemFunctionKeyUsage::available);
}

}  // namespace kestrune
