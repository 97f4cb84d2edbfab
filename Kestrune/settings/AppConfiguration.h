#pragma once

// The records of configuration export, import and complete backup: the personalised
// configuration document, what an import dropped (ConfigurationImportReport.h), the voice key an
// import would leave, and the closed errors of these operations. Plain values; the document is
// coded with keys equal to the field names (AppConfigurationJson.h).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Expected.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/settings/ConfigurationImportReport.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

// Refusals of configuration files; callers map them to localised messages.
enum class AppConfigurationError {
  unsupportedVersion,    // a version or kind of file this system does not read
  invalidValues,         // a value outside what the format allows
  unsafeVoiceKeyChange,  // raised by the coordinator, never by the settings store
};

// A supplement hook that could not take or give its data.
struct ConfigurationSupplementError {
  std::string description;
  friend bool operator==(const ConfigurationSupplementError&,
                         const ConfigurationSupplementError&) = default;
};

// Every way a configuration operation fails: a refusal, or the JSON reader's, decoder's or
// writer's error passed on unchanged, or a supplement hook's error.
using ConfigurationFailure = std::variant<AppConfigurationError, lumaro::json::DecodeError,
                                          lumaro::json::EncodeError, ConfigurationSupplementError>;
template <class T>
using ConfigurationResult = lumaro::Expected<T, ConfigurationFailure>;

inline lumaro::Unexpected<ConfigurationFailure> configurationFailure(ConfigurationFailure failure) {
  return lumaro::Unexpected<ConfigurationFailure>(std::move(failure));
}

struct VoiceKeyConfigurationState {
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  // Fn-tap mode is on and the voice key is Fn.
  bool fnTapModeInEffect = false;
  friend bool operator==(const VoiceKeyConfigurationState&,
                         const VoiceKeyConfigurationState&) = default;
};

// The user's own part of the settings as one versioned document. The maps are keyed by plain
// text (button, trigger and model raw values), which the import checks; absent optional members
// stand for a document of the first version.
struct PersonalizedConfiguration {
  std::int64_t formatVersion = 2;
  double gainDB = 0;
  std::string selectedAudioDeviceUID;
  std::optional<std::string> macMicrophoneInputUID;
  std::optional<CustomKeyboardShortcut> macMicrophoneShortcut;
  bool customMappingEnabled = false;
  std::map<std::string, ButtonAction> buttonBindings;
  std::map<std::string, CustomKeyboardShortcut> buttonShortcuts;
  std::optional<std::vector<UnifiedButtonBinding>> unifiedBaseBindings;
  std::optional<std::map<std::string, lumaro::Uuid>> buttonApplicationProfileIDs;
  std::map<std::string, std::map<std::string, ConfiguredButtonAction>> secondaryButtonBindings;
  std::optional<std::map<std::string, bool>> buttonRapidPressEnabled;
  std::optional<RemoteButtonInteractionSettings> interactionSettings;
  std::optional<std::map<std::string, RemoteButtonGestureTiming>> buttonGestureTimingsByModel;
  std::optional<std::map<std::string, StoredButtonGestureLearning>> buttonGestureLearningsByModel;
  std::optional<std::vector<CustomApplicationProfile>> customApplicationProfiles;
  AppLanguage applicationLanguage = AppLanguage::system;
  std::optional<AppIconIdentifier> appIconIdentifier;
  bool showDockIcon = true;
  std::optional<bool> showStatusBarIcon;
  std::optional<bool> openMainWindowAtLaunch;
  std::optional<bool> experimentalContinuousRecordingEnabled;
  std::optional<bool> voiceFnTapModeEnabled;
  std::optional<VoiceKeyMode> voiceKeyMode;
  std::optional<ConfiguredButtonAction> continuousRecordingPowerBindingBackup;
  std::optional<double> outputVolumePercent;

  friend bool operator==(const PersonalizedConfiguration&,
                         const PersonalizedConfiguration&) = default;
};

// The output level a document sets: its percent, else the level of its gain; 100 when not
// finite; clamped to 0…1000.
double importedOutputVolumePercent(const PersonalizedConfiguration& document);

// The outcomes of checking one imported application profile.
struct UsableApplicationProfile {
  CustomApplicationProfile profile;  // installed at its path with its bundle identifier
  friend bool operator==(const UsableApplicationProfile&,
                         const UsableApplicationProfile&) = default;
};
struct ApplicationNotInstalledOnThisMac {
  CustomApplicationProfile profile;  // well formed; not found at its path, or no path
  friend bool operator==(const ApplicationNotInstalledOnThisMac&,
                         const ApplicationNotInstalledOnThisMac&) = default;
};
struct RejectedApplicationProfile {
  friend bool operator==(const RejectedApplicationProfile&,
                         const RejectedApplicationProfile&) = default;
};
using ImportedApplicationProfile =
    std::variant<UsableApplicationProfile, ApplicationNotInstalledOnThisMac,
                 RejectedApplicationProfile>;

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::PersonalizedConfiguration> {
  using C = kestrune::PersonalizedConfiguration;
  static constexpr auto fields = std::make_tuple(
      field("formatVersion", &C::formatVersion), field("gainDB", &C::gainDB),
      field("selectedAudioDeviceUID", &C::selectedAudioDeviceUID),
      field("macMicrophoneInputUID", &C::macMicrophoneInputUID),
      field("macMicrophoneShortcut", &C::macMicrophoneShortcut),
      field("customMappingEnabled", &C::customMappingEnabled),
      field("buttonBindings", &C::buttonBindings), field("buttonShortcuts", &C::buttonShortcuts),
      field("unifiedBaseBindings", &C::unifiedBaseBindings),
      field("buttonApplicationProfileIDs", &C::buttonApplicationProfileIDs),
      field("secondaryButtonBindings", &C::secondaryButtonBindings),
      field("buttonRapidPressEnabled", &C::buttonRapidPressEnabled),
      field("interactionSettings", &C::interactionSettings),
      field("buttonGestureTimingsByModel", &C::buttonGestureTimingsByModel),
      field("buttonGestureLearningsByModel", &C::buttonGestureLearningsByModel),
      field("customApplicationProfiles", &C::customApplicationProfiles),
      field("applicationLanguage", &C::applicationLanguage),
      field("appIconIdentifier", &C::appIconIdentifier), field("showDockIcon", &C::showDockIcon),
      field("showStatusBarIcon", &C::showStatusBarIcon),
      field("openMainWindowAtLaunch", &C::openMainWindowAtLaunch),
      field("experimentalContinuousRecordingEnabled", &C::experimentalContinuousRecordingEnabled),
      field("voiceFnTapModeEnabled", &C::voiceFnTapModeEnabled),
      field("voiceKeyMode", &C::voiceKeyMode),
      field("continuousRecordingPowerBindingBackup", &C::continuousRecordingPowerBindingBackup),
      field("outputVolumePercent", &C::outputVolumePercent));
};

template <>
struct lumaro::EnumTable<kestrune::AppConfigurationError> {
  using E = kestrune::AppConfigurationError;
  static constexpr std::array entries{
      std::pair{E::unsupportedVersion, std::string_view("unsupportedVersion")},
      std::pair{E::invalidValues, std::string_view("invalidValues")},
      std::pair{E::unsafeVoiceKeyChange, std::string_view("unsafeVoiceKeyChange")},
  };
};
