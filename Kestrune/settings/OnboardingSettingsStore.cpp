#include "Kestrune/settings/OnboardingSettingsStore.h"

#include <string>

#include "Foundation/Log.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/AppSettingsStoredValues.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

// Writes the raw value, or removes the key for none.
template <class E>
void storeRaw(lumaro::platform::UserDefaults& defaults, std::string_view key,
              const std::optional<E>& value) {
  if (value) {
    defaults.set(key, lumaro::toRaw(*value));
  } else {
    defaults.remove(key);
  }
}

template <class E>
std::string raw(E value) {
  return std::string(lumaro::toRaw(value));
}

// The stored raw value of an enumeration; nothing when absent or of no case.
template <class E>
std::optional<E> storedRaw(const lumaro::platform::UserDefaults& defaults, std::string_view key) {
  auto text = defaults.string(key);
  return text ? lumaro::fromRaw<E>(*text) : std::nullopt;
}

// The method and availability a control source implies, and the source a method implies.
OnboardingControlMethod impliedControlMethod(OnboardingControlSource source) {
  using S = OnboardingControlSource;
  switch (source) {
    case S::unselected:
      return OnboardingControlMethod::unselected;
    case S::xiaomiRemote:
    case S::siriRemote:
    case S::chromecastRemote:
      return OnboardingControlMethod::physicalRemote;
    case S::appleCompanion:
      return OnboardingControlMethod::iPhoneApp;
    case S::webRemote:
      return OnboardingControlMethod::webRemote;
  }
  return OnboardingControlMethod::unselected;
}

OnboardingRemoteAvailability impliedRemoteAvailability(OnboardingControlMethod method) {
  using M = OnboardingControlMethod;
  switch (method) {
    case M::unselected:
      return OnboardingRemoteAvailability::unselected;
    case M::physicalRemote:
      return OnboardingRemoteAvailability::hasRemote;
    case M::iPhoneApp:
    case M::webRemote:
      return OnboardingRemoteAvailability::noRemote;
  }
  return OnboardingRemoteAvailability::unselected;
}

OnboardingControlSource impliedControlSource(OnboardingControlMethod method) {
  switch (method) {
    case OnboardingControlMethod::iPhoneApp:
      return OnboardingControlSource::appleCompanion;
    case OnboardingControlMethod::webRemote:
      return OnboardingControlSource::webRemote;
    case OnboardingControlMethod::unselected:
    case OnboardingControlMethod::physicalRemote:
      break;
  }
  return OnboardingControlSource::unselected;
}

// The onboarding's progress and choices as they are stored, with the fallbacks of each.
struct StoredOnboardingChoices {
  std::int64_t completedVersion = 0;
  OnboardingStep step = OnboardingStep::welcome;
  OnboardingControlMethod controlMethod = OnboardingControlMethod::unselected;
  OnboardingControlSource controlSource = OnboardingControlSource::unselected;
  std::optional<OnboardingAppleRemoteGeneration> appleRemoteGeneration;
  OnboardingRemoteAvailability remoteAvailability = OnboardingRemoteAvailability::unselected;
  OnboardingVoiceTool voiceTool = OnboardingVoiceTool::unselected;
  OnboardingVoiceBindingPreference voiceBindingPreference =
      OnboardingVoiceBindingPreference::documentedDefault;
};

// `migrate`: a stored tool that is no longer offered is stored as unselected (loading does it).
StoredOnboardingChoices storedOnboardingChoices(lumaro::platform::UserDefaults& defaults,
                                                bool migrate) {
  StoredOnboardingChoices choices;
  choices.completedVersion = defaults.integer(key::onboardingCompletedVersion);
  const auto step =
      storedRaw<OnboardingStep>(defaults, key::onboardingStep).value_or(OnboardingStep::welcome);
  choices.step = step == OnboardingStep::controlMethod ? OnboardingStep::remoteAvailability : step;
  const bool beforeControlChoice =
      step == OnboardingStep::welcome || step == OnboardingStep::voiceTool ||
      step == OnboardingStep::remoteAvailability || step == OnboardingStep::controlMethod;
  choices.controlMethod =
      storedRaw<OnboardingControlMethod>(defaults, key::onboardingControlMethod)
          .value_or(beforeControlChoice ? OnboardingControlMethod::unselected
                                        : OnboardingControlMethod::physicalRemote);
  choices.controlSource = storedRaw<OnboardingControlSource>(defaults, key::onboardingControlSource)
                              .value_or(impliedControlSource(choices.controlMethod));
  choices.appleRemoteGeneration =
      storedRaw<OnboardingAppleRemoteGeneration>(defaults, key::onboardingAppleRemoteGeneration);
  choices.remoteAvailability =
      storedRaw<OnboardingRemoteAvailability>(defaults, key::onboardingRemoteAvailability)
          .value_or(impliedRemoteAvailability(choices.controlMethod));
  // The retired "quillara" tool is no longer offered: its users choose again.
  const auto tool = defaults.string(key::onboardingVoiceTool);
  if (migrate && tool == "quillara") {
    defaults.set(key::onboardingVoiceTool, raw(OnboardingVoiceTool::unselected));
    lumaro::writeLog("ONBOARDING VOICE_TOOL migrated_from=quillara to=unselected");
  }
  choices.voiceTool = (tool ? lumaro::fromRaw<OnboardingVoiceTool>(*tool) : std::nullopt)
                          .value_or(OnboardingVoiceTool::unselected);
  choices.voiceBindingPreference =
      defaults.string(key::onboardingVoiceBindingPreference) ==
              lumaro::toRaw(OnboardingVoiceBindingPreference::learnCurrent)
          ? OnboardingVoiceBindingPreference::learnCurrent
          : OnboardingVoiceBindingPreference::documentedDefault;
  return choices;
}

// The open trial's snapshot; nothing when there is none or it does not decode.
std::optional<OnboardingVoiceConfigurationSnapshot> storedVoiceConfigurationSnapshot(
    const lumaro::platform::UserDefaults& defaults) {
  auto data = defaults.data(key::onboardingTrialSnapshot);
  return data ? decodedVoiceConfigurationSnapshot(lumaro::stringOf(*data)) : std::nullopt;
}

// Writes the JSON text's bytes; nothing for a value that did not encode.
void storeJson(lumaro::platform::UserDefaults& defaults, std::string_view key,
               const std::optional<std::string>& json) {
  if (json) {
    defaults.set(key, lumaro::bytesOf(*json));
  }
}

}  // namespace

OnboardingSettingsStore::OnboardingSettingsStore(Services services) : services_(services) {}

void OnboardingSettingsStore::observeStoredProperties() {
  auto& defaults = services_.defaults;
  auto observe = [this](auto& property, auto observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  };
  auto raw = [&observe, &defaults](auto& property, std::string_view key) {
    observe(property,
            [&defaults, key](const auto& value) { storeRaw(defaults, key, std::optional(value)); });
  };
  observe(onboardingCompletedVersion, [&defaults](std::int64_t version) {
    defaults.set(key::onboardingCompletedVersion, version);
  });
  raw(onboardingStep, key::onboardingStep);
  raw(onboardingRemoteAvailability, key::onboardingRemoteAvailability);
  raw(onboardingControlMethod, key::onboardingControlMethod);
  raw(onboardingControlSource, key::onboardingControlSource);
  observe(onboardingAppleRemoteGeneration, [&defaults](const auto& generation) {
    storeRaw(defaults, key::onboardingAppleRemoteGeneration, generation);
  });
  raw(onboardingVoiceTool, key::onboardingVoiceTool);
  raw(onboardingVoiceBindingPreference, key::onboardingVoiceBindingPreference);
  observe(onboardingPreferredGesture, [&defaults](const auto& gesture) {
    storeRaw(defaults, key::onboardingPreferredGesture, gesture);
  });
  observe(verifiedVoiceToolBinding, [&defaults](const auto& binding) {
    if (binding) {
      storeJson(defaults, key::verifiedVoiceToolBinding, encodedJson(*binding));
    } else {
      defaults.remove(key::verifiedVoiceToolBinding);
    }
  });
  // The staged binding has no observer: only the trial writes its key.
}

bool OnboardingSettingsStore::agentTrialPending(const lumaro::platform::UserDefaults& defaults) {
  return defaults.boolean(key::onboardingAgentConfigurationPending);
}

void OnboardingSettingsStore::markAgentTrialPending(lumaro::platform::UserDefaults& defaults) {
  defaults.set(key::onboardingAgentConfigurationPending, true);
}

std::optional<OnboardingVoiceConfigurationSnapshot> OnboardingSettingsStore::interruptedTrial(
    const lumaro::platform::UserDefaults& defaults) {
  return storedVoiceConfigurationSnapshot(defaults);
}

void OnboardingSettingsStore::endInterruptedTrial(lumaro::platform::UserDefaults& defaults,
                                                  bool restored) {
  defaults.remove(key::stagedVoiceToolBinding);
  defaults.remove(key::onboardingTrialSnapshot);
  if (restored) {
    lumaro::writeLog("ONBOARDING BINDING restored reason=interrupted_trial");
  }
}

void OnboardingSettingsStore::installStoredChoices() {
  const auto choices = storedOnboardingChoices(services_.defaults, true);
  onboardingCompletedVersion.set(choices.completedVersion);
  onboardingStep.set(choices.step);
  onboardingControlMethod.set(choices.controlMethod);
  onboardingControlSource.set(choices.controlSource);
  onboardingAppleRemoteGeneration.set(choices.appleRemoteGeneration);
  onboardingRemoteAvailability.set(choices.remoteAvailability);
  onboardingVoiceTool.set(choices.voiceTool);
  onboardingVoiceBindingPreference.set(choices.voiceBindingPreference);
}

void OnboardingSettingsStore::adoptStoredChoices() {
  using stored_values::adopt;
  const auto choices = storedOnboardingChoices(services_.defaults, false);
  adopt(onboardingCompletedVersion, choices.completedVersion);
  adopt(onboardingStep, choices.step);
  adopt(onboardingControlMethod, choices.controlMethod);
  adopt(onboardingControlSource, choices.controlSource);
  adopt(onboardingAppleRemoteGeneration, choices.appleRemoteGeneration);
  adopt(onboardingRemoteAvailability, choices.remoteAvailability);
  adopt(onboardingVoiceTool, choices.voiceTool);
  adopt(onboardingVoiceBindingPreference, choices.voiceBindingPreference);
}

void OnboardingSettingsStore::setOnboardingStep(OnboardingStep step) {
  if (step == OnboardingStep::controlMethod) {
    step = OnboardingStep::remoteAvailability;
  }
  if (step == onboardingStep.get() || onboardingCompletedVersion.get() > 0) {
    return;
  }
  onboardingStep = step;
}

void OnboardingSettingsStore::setOnboardingControlSource(OnboardingControlSource source) {
  if (source == onboardingControlSource.get()) {
    return;
  }
  onboardingControlSource = source;
  onboardingControlMethod = impliedControlMethod(source);
  onboardingRemoteAvailability = impliedRemoteAvailability(impliedControlMethod(source));
  discardOnboardingVoiceTrial();
}

void OnboardingSettingsStore::setOnboardingControlMethod(OnboardingControlMethod method) {
  const auto source = onboardingControlSource.get();
  if (source == OnboardingControlSource::unselected || impliedControlMethod(source) != method) {
    onboardingControlSource = impliedControlSource(method);
  }
  if (method != onboardingControlMethod.get()) {
    onboardingControlMethod = method;
  }
}

void OnboardingSettingsStore::setOnboardingAppleRemoteGeneration(
    std::optional<OnboardingAppleRemoteGeneration> generation) {
  onboardingAppleRemoteGeneration = generation;
  if (generation && onboardingControlSource.get() != OnboardingControlSource::siriRemote) {
    setOnboardingControlSource(OnboardingControlSource::siriRemote);
  }
}

void OnboardingSettingsStore::setOnboardingVoiceTool(OnboardingVoiceTool tool) {
  if (tool == onboardingVoiceTool.get()) {
    return;
  }
  discardOnboardingVoiceTrial();
  onboardingVoiceTool = tool;
  onboardingVoiceBindingPreference = OnboardingVoiceBindingPreference::documentedDefault;
  onboardingPreferredGesture = std::nullopt;
  stagedVoiceToolBinding = std::nullopt;
}

void OnboardingSettingsStore::setOnboardingVoiceBindingPreference(
    OnboardingVoiceBindingPreference preference) {
  if (preference == onboardingVoiceBindingPreference.get()) {
    return;
  }
  discardOnboardingVoiceTrial();
  onboardingVoiceBindingPreference = preference;
  stagedVoiceToolBinding = std::nullopt;
}

void OnboardingSettingsStore::setOnboardingPreferredGesture(
    std::optional<VoiceGestureMode> gesture) {
  if (gesture == onboardingPreferredGesture.get()) {
    return;
  }
  discardOnboardingVoiceTrial();
  onboardingPreferredGesture = gesture;
  stagedVoiceToolBinding = std::nullopt;
}

void OnboardingSettingsStore::beginOnboardingVoiceTrial(const OnboardingVoicePairingPlan& plan) {
  auto& defaults = services_.defaults;
  auto& voice = services_.voice;
  // A second trial in a row keeps the configuration from before the first.
  if (!defaults.data(key::onboardingTrialSnapshot)) {
    storeJson(defaults, key::onboardingTrialSnapshot,
              encodedJson(OnboardingVoiceConfigurationSnapshot{voice.voiceKeyMode.get(),
                                                               voice.voiceFnTapModeEnabled.get(),
                                                               voice.chromecastVoiceMode.get()}));
  }
  const auto& binding = plan.binding;
  stagedVoiceToolBinding = binding;
  storeJson(defaults, key::stagedVoiceToolBinding, encodedJson(binding));
  voice.voiceKeyMode = binding.shortcut;
  voice.voiceFnTapModeEnabled = plan.fnTapModeEnabled && binding.shortcut == VoiceKeyMode::function;
  if (plan.chromecastVoiceMode) {
    voice.chromecastVoiceMode = *plan.chromecastVoiceMode;
  }
  // The plan's Fn-tap flag, not the applied one.
  lumaro::writeLog("ONBOARDING BINDING staged tool=" + raw(binding.tool) +
                   " control_source=" + raw(plan.controlSource) +
                   " gesture=" + raw(binding.gestureMode) + " shortcut=" + raw(binding.shortcut) +
                   " fn_tap=" + (plan.fnTapModeEnabled ? "true" : "false") +
                   " binding_source=" + raw(binding.source));
}

void OnboardingSettingsStore::verifyOnboardingVoiceBinding(lumaro::Date date) {
  if (!stagedVoiceToolBinding.get()) {
    return;
  }
  auto binding = *stagedVoiceToolBinding.get();
  binding.validationState = VoiceToolBindingValidationState::verified;
  binding.verifiedAt = date;
  verifiedVoiceToolBinding = binding;
  stagedVoiceToolBinding = std::nullopt;
  removeTrialKeys();  // the trial's configuration stays
  lumaro::writeLog("ONBOARDING BINDING verified tool=" + raw(binding.tool) +
                   " gesture=" + raw(binding.gestureMode) + " shortcut=" + raw(binding.shortcut) +
                   " binding_source=" + raw(binding.source));
}

void OnboardingSettingsStore::discardOnboardingVoiceTrial() {
  const auto snapshot = storedVoiceConfigurationSnapshot(services_.defaults);
  if (snapshot) {
    services_.voice.voiceKeyMode = snapshot->voiceKeyMode;
    services_.voice.voiceFnTapModeEnabled = snapshot->appliedFnTapMode();
    services_.voice.chromecastVoiceMode = snapshot->chromecastVoiceMode;
  }
  stagedVoiceToolBinding = std::nullopt;
  removeTrialKeys();
  if (snapshot) {
    lumaro::writeLog("ONBOARDING BINDING discarded reason=trial_not_verified");
  }
}

void OnboardingSettingsStore::removeTrialKeys() {
  auto& defaults = services_.defaults;
  defaults.remove(key::stagedVoiceToolBinding);
  defaults.remove(key::onboardingTrialSnapshot);
  defaults.remove(key::onboardingAgentConfigurationPending);
}

std::optional<bool> OnboardingSettingsStore::onboardingSiriRemoteInitiallyEnabled() const {
  auto value = services_.defaults.object(key::onboardingSiriRemoteInitiallyEnabled);
  return value && value->isBoolean() ? std::optional(value->asBoolean()) : std::nullopt;
}

void OnboardingSettingsStore::beginOnboardingSiriRemoteTrial() {
  if (onboardingSiriRemoteInitiallyEnabled()) {
    return;  // the value from before the first trial stands until onboarding completes
  }
  const bool enabled = services_.voice.siriRemoteEnabled.get();
  services_.defaults.set(key::onboardingSiriRemoteInitiallyEnabled, enabled);
  lumaro::writeLog(std::string("ONBOARDING SIRI_REMOTE phase=started initially_enabled=") +
                   (enabled ? "true" : "false"));
}

void OnboardingSettingsStore::completeOnboarding() {
  recordFirstUseEvent(FirstUseEventKind::completed, OnboardingStep::complete, std::nullopt,
                      std::nullopt, std::nullopt, services_.clock.now());
  onboardingStep = OnboardingStep::complete;  // past the completion guard
  onboardingCompletedVersion = 1;
  pendingOnboardingVoiceKeyMigration = std::nullopt;
  services_.defaults.remove(key::onboardingSiriRemoteInitiallyEnabled);
}

void OnboardingSettingsStore::restartOnboarding() {
  discardOnboardingVoiceTrial();
  onboardingVoiceTool = OnboardingVoiceTool::unselected;
  onboardingRemoteAvailability = OnboardingRemoteAvailability::unselected;
  onboardingControlMethod = OnboardingControlMethod::unselected;
  onboardingControlSource = OnboardingControlSource::unselected;
  onboardingAppleRemoteGeneration = std::nullopt;
  onboardingVoiceBindingPreference = OnboardingVoiceBindingPreference::documentedDefault;
  onboardingPreferredGesture = std::nullopt;
  onboardingStep = OnboardingStep::welcome;  // past the completion guard
  onboardingCompletedVersion = 0;
  services_.defaults.remove(key::onboardingDiagnosticsStepStartedAt);
  services_.defaults.remove(key::onboardingDiagnosticsLastSignature);
}

}  // namespace kestrune
