#pragma once

// What importing a personalised configuration sets and what it drops, decided from the checked
// document and what the store tells of this computer. The configuration exchange applies the plan
// in its fixed order (ConfigurationExchange::importConfiguration). Pure: it reads the workspace
// only to learn whether an imported application is installed here. Any thread.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro::platform {
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

// The press timings per model that an import leaves: as they are, the document's whole, or the
// selected remote's model given the imported press timing beside the others.
struct KeptGestureTimings {
  friend bool operator==(const KeptGestureTimings&, const KeptGestureTimings&) = default;
};
struct ReplacedGestureTimings {
  std::map<std::string, RemoteButtonGestureTiming> timings;
  friend bool operator==(const ReplacedGestureTimings&, const ReplacedGestureTimings&) = default;
};
struct SelectedModelGestureTiming {
  XiaomiRemoteModel model;  // never unknown
  RemoteButtonGestureTiming timing;
  friend bool operator==(const SelectedModelGestureTiming&,
                         const SelectedModelGestureTiming&) = default;
};
using ImportedGestureTimings =
    std::variant<KeptGestureTimings, ReplacedGestureTimings, SelectedModelGestureTiming>;

// The language, icon, window and voice-key preferences a configuration sets; an absent
// optional one is left as it is.
struct ConfigurationInterfacePreferences {
  AppLanguage applicationLanguage = AppLanguage::system;
  std::optional<AppIconIdentifier> appIconIdentifier;
  bool showDockIcon = true;
  std::optional<bool> showStatusBarIcon;
  std::optional<bool> openMainWindowAtLaunch;
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  bool voiceFnTapModeEnabled = false;

  friend bool operator==(const ConfigurationInterfacePreferences&,
                         const ConfigurationInterfacePreferences&) = default;
};

// Every setting an import assigns, already cleaned, and the report of what it dropped. An
// absent optional preference is left as it is.
struct ConfigurationImportPlan {
  double outputVolumePercent = 100;
  std::string selectedAudioDeviceUID;
  std::string macMicrophoneInputUID;
  std::optional<CustomKeyboardShortcut> macMicrophoneShortcut;
  bool customMappingEnabled = false;
  // The default single-click actions with the document's laid over them.
  std::map<RemoteButton, ButtonAction> buttonBindings;
  std::map<RemoteButton, CustomKeyboardShortcut> buttonShortcuts;
  std::vector<UnifiedButtonBinding> unifiedBaseBindings;
  std::map<RemoteButton, lumaro::Uuid> buttonApplicationProfileIDs;
  std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>> secondaryButtonBindings;
  std::map<RemoteButton, bool> buttonRapidPressEnabled;
  // Assigned even when ill-formed (and then reported).
  RemoteButtonInteractionSettings interactionSettings;
  ImportedGestureTimings gestureTimings;
  std::vector<CustomApplicationProfile> customApplicationProfiles;
  // Fn-tap mode only with the Fn key as the voice key.
  ConfigurationInterfacePreferences interfacePreferences;
  // The continuous-recording experiment always ends; this is the power button's binding to put
  // back, none when the document has none or it failed its check.
  std::optional<ConfiguredButtonAction> powerBindingBackup;
  // What was dropped or neutralised; none for a clean import.
  std::optional<ConfigurationImportReport> report;

  friend bool operator==(const ConfigurationImportPlan&, const ConfigurationImportPlan&) = default;
};

// What the decision needs of the store and this computer.
struct ConfigurationImportContext {
  // The model of the selected remote profile; none without a selected profile.
  std::optional<XiaomiRemoteModel> selectedModel;
  // Tells whether an imported application is installed at its path.
  const lumaro::platform::Workspace& workspace;
};

// The plan for a document that passed the whole-document check
// (ConfigurationExchange::validatedConfiguration). A document without interaction settings (the
// first version) gets those its bindings migrate to, as a stored profile without any does.
ConfigurationImportPlan decideConfigurationImport(const PersonalizedConfiguration& document,
                                                  const ConfigurationImportContext& context);

}  // namespace kestrune
