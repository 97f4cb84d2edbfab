#include "Kestrune/settings/ConfigurationImportDecision.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/ConfigurationImportValidators.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

constexpr std::size_t kImportedDeviceUIDLimit = 256;

// The storage keys of what was dropped or neutralised, and the applications not installed here.
struct ImportRejections {
  std::set<std::string> keys;
  std::vector<std::string> missingApplications;

  void reject(const char* key) { keys.insert(key); }
};

// The entries whose key is a raw value of K; true when any entry was dropped.
template <class K, class V>
bool keepRawKeyedEntries(const std::map<std::string, V>& entries, std::map<K, V>& kept) {
  bool dropped = false;
  for (const auto& [key, value] : entries) {
    if (auto typed = lumaro::fromRaw<K>(key)) {
      kept.insert_or_assign(*typed, value);
    } else {
      dropped = true;
    }
  }
  return dropped;
}

bool fitsDeviceUIDLimit(std::string_view uid) {
  return uid.size() <= kImportedDeviceUIDLimit ||
         lumaro::platform::text::characterCount(uid) <= kImportedDeviceUIDLimit;
}

// The settings a press road can run as they are: valid timing, known buttons and modes.
bool isImportedInteractionSettingsWellFormed(const RemoteButtonInteractionSettings& settings) {
  if (!isValidGestureTiming(settings.doubleClickMilliseconds, settings.longPressMilliseconds)) {
    return false;
  }
  return std::ranges::all_of(settings.modes, [](const auto& entry) {
    return lumaro::fromRaw<RemoteButton>(entry.first) &&
           lumaro::fromRaw<RemoteButtonHoldMode>(entry.second);
  });
}

void decideImportedAudio(const PersonalizedConfiguration& document, ConfigurationImportPlan& plan,
                         ImportRejections& rejections) {
  plan.outputVolumePercent = importedOutputVolumePercent(document);
  plan.selectedAudioDeviceUID = document.selectedAudioDeviceUID;
  if (!fitsDeviceUIDLimit(plan.selectedAudioDeviceUID)) {
    plan.selectedAudioDeviceUID.clear();
    rejections.reject("selectedAudioDeviceUID");
  }
  const auto& microphone = document.macMicrophoneInputUID;
  plan.macMicrophoneInputUID = microphone && fitsDeviceUIDLimit(*microphone) ? *microphone : "";
  plan.macMicrophoneShortcut = document.macMicrophoneShortcut
                                   ? validatedMacMicrophoneShortcut(*document.macMicrophoneShortcut)
                                   : std::nullopt;
  plan.customMappingEnabled = document.customMappingEnabled;
}

void decideImportedShortcuts(const PersonalizedConfiguration& document,
                             ConfigurationImportPlan& plan, ImportRejections& rejections) {
  for (const auto& [key, shortcut] : document.buttonShortcuts) {
    auto button = lumaro::fromRaw<RemoteButton>(key);
    ConfiguredButtonAction carrier;
    carrier.shortcut = shortcut;
    auto cleaned = validatedConfiguredAction(carrier);
    if (!button || !cleaned) {
      rejections.reject("buttonShortcuts");
      continue;
    }
    plan.buttonShortcuts.insert_or_assign(*button, *cleaned->shortcut);
  }
}

void decideImportedSecondaryBindings(const PersonalizedConfiguration& document,
                                     ConfigurationImportPlan& plan, ImportRejections& rejections) {
  for (const auto& [key, triggers] : document.secondaryButtonBindings) {
    auto button = lumaro::fromRaw<RemoteButton>(key);
    if (!button) {
      rejections.reject("secondaryButtonBindings");
      continue;
    }
    std::map<ButtonTrigger, ConfiguredButtonAction> kept;
    for (const auto& [triggerKey, action] : triggers) {
      auto trigger = lumaro::fromRaw<ButtonTrigger>(triggerKey);
      auto cleaned = validatedConfiguredAction(action);
      if (!trigger || !cleaned) {
        rejections.reject("secondaryButtonBindings");
        continue;
      }
      kept.insert_or_assign(*trigger, *cleaned);
    }
    if (!kept.empty()) {
      plan.secondaryButtonBindings.insert_or_assign(*button, std::move(kept));
    }
  }
}

// The button tables: entries of unknown buttons and triggers, and actions that fail their
// check, are dropped; the unified list keeps its entries with failing actions disabled.
void decideImportedBindings(const PersonalizedConfiguration& document,
                            ConfigurationImportPlan& plan, ImportRejections& rejections) {
  std::map<RemoteButton, ButtonAction> imported;
  if (keepRawKeyedEntries(document.buttonBindings, imported)) {
    rejections.reject("buttonBindings");
  }
  plan.buttonBindings = ProfileBindingStore::defaultBindings();
  for (const auto& [button, action] : imported) {
    plan.buttonBindings.insert_or_assign(button, action);
  }
  decideImportedShortcuts(document, plan, rejections);
  if (keepRawKeyedEntries(
          document.buttonApplicationProfileIDs.value_or(std::map<std::string, lumaro::Uuid>{}),
          plan.buttonApplicationProfileIDs)) {
    rejections.reject("buttonApplicationProfileIDs");
  }
  if (keepRawKeyedEntries(document.buttonRapidPressEnabled.value_or(std::map<std::string, bool>{}),
                          plan.buttonRapidPressEnabled)) {
    rejections.reject("buttonRapidPressEnabled");
  }
  decideImportedSecondaryBindings(document, plan, rejections);
  plan.unifiedBaseBindings =
      document.unifiedBaseBindings.value_or(std::vector<UnifiedButtonBinding>{});
  for (auto& binding : plan.unifiedBaseBindings) {
    if (auto cleaned = validatedConfiguredAction(binding.configured)) {
      binding.configured = *cleaned;
    } else {
      binding.configured = ConfiguredButtonAction::disabled();
      rejections.reject("unifiedBaseBindings");
    }
  }
}

// The hold modes of a document without interaction settings: those a stored profile without
// any migrates to, from the imported bindings and the selected remote's model.
RemoteButtonInteractionSettings migratedImportInteraction(const ConfigurationImportPlan& plan,
                                                          XiaomiRemoteModel model) {
  RemoteDeviceProfile legacy;
  legacy.model = model;
  legacy.mappings = RemoteDeviceMappings::make(plan.buttonBindings, plan.buttonShortcuts, {},
                                               plan.secondaryButtonBindings, {}, std::nullopt);
  return InteractionSettingsStore::migratingButtonInteraction(
             std::move(legacy), ProfileBindingStore::defaultBindings())
      .mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
}

void decideImportedInteraction(const PersonalizedConfiguration& document,
                               const ConfigurationImportContext& context,
                               ConfigurationImportPlan& plan, ImportRejections& rejections) {
  const auto model = context.selectedModel;
  plan.interactionSettings =
      document.interactionSettings
          ? *document.interactionSettings
          : migratedImportInteraction(plan, model.value_or(XiaomiRemoteModel::unknown));
  const auto& settings = plan.interactionSettings;
  if (!isImportedInteractionSettingsWellFormed(settings)) {
    rejections.reject("interactionSettings");
  }
  if (document.buttonGestureTimingsByModel) {
    if (gestureTimingsAreWellFormed(*document.buttonGestureTimingsByModel)) {
      plan.gestureTimings = ReplacedGestureTimings{*document.buttonGestureTimingsByModel};
    } else {
      rejections.reject("buttonGestureTimingsByModel");
    }
  } else if (model && *model != XiaomiRemoteModel::unknown &&
             isValidGestureTiming(settings.doubleClickMilliseconds,
                                  settings.longPressMilliseconds)) {
    plan.gestureTimings = SelectedModelGestureTiming{
        *model, {settings.doubleClickMilliseconds, settings.longPressMilliseconds, std::nullopt}};
  }
}

// Applications kept as they are usable here, or kept and reported when not installed here.
void decideImportedApplications(const PersonalizedConfiguration& document,
                                const lumaro::platform::Workspace& workspace,
                                ConfigurationImportPlan& plan, ImportRejections& rejections) {
  for (const auto& profile :
       document.customApplicationProfiles.value_or(std::vector<CustomApplicationProfile>{})) {
    auto outcome = validatedApplicationProfile(profile, workspace);
    if (auto* usable = std::get_if<UsableApplicationProfile>(&outcome)) {
      plan.customApplicationProfiles.push_back(std::move(usable->profile));
    } else if (auto* missing = std::get_if<ApplicationNotInstalledOnThisMac>(&outcome)) {
      rejections.missingApplications.push_back(missing->profile.displayName);
      plan.customApplicationProfiles.push_back(std::move(missing->profile));
    } else {
      rejections.reject("customApplicationProfiles");
    }
  }
}

void decideImportedPreferences(const PersonalizedConfiguration& document,
                               ConfigurationImportPlan& plan, ImportRejections& rejections) {
  const auto voiceKeyMode = document.voiceKeyMode.value_or(VoiceKeyMode::function);
  plan.interfacePreferences = {
      document.applicationLanguage,
      document.appIconIdentifier,
      document.showDockIcon,
      document.showStatusBarIcon,
      document.openMainWindowAtLaunch,
      voiceKeyMode,
      document.voiceFnTapModeEnabled.value_or(false) && voiceKeyMode == VoiceKeyMode::function};
  if (document.continuousRecordingPowerBindingBackup) {
    plan.powerBindingBackup =
        validatedConfiguredAction(*document.continuousRecordingPowerBindingBackup);
    if (!plan.powerBindingBackup) {
      rejections.reject("continuousRecordingPowerBindingBackup");
    }
  }
}

}  // namespace

ConfigurationImportPlan decideConfigurationImport(const PersonalizedConfiguration& document,
                                                  const ConfigurationImportContext& context) {
  ConfigurationImportPlan plan;
  ImportRejections rejections;
  decideImportedAudio(document, plan, rejections);
  decideImportedBindings(document, plan, rejections);
  decideImportedInteraction(document, context, plan, rejections);
  decideImportedApplications(document, context.workspace, plan, rejections);
  decideImportedPreferences(document, plan, rejections);
  if (!rejections.keys.empty() || !rejections.missingApplications.empty()) {
    std::ranges::sort(rejections.missingApplications);
    plan.report = ConfigurationImportReport{{rejections.keys.begin(), rejections.keys.end()},
                                            std::move(rejections.missingApplications)};
  }
  return plan;
}

}  // namespace kestrune
