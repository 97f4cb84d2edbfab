#pragma once

// The JSON text of each value the settings store keeps as JSON data: one compact document in
// the platform coder's form, or nothing when the value cannot be encoded (a non-finite
// number); and readers of the values the store reads back after loading. Plain functions, so
// that the store's files do not compile the JSON library; they are coded in SettingsJson.cpp.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/OnboardingVoiceConfigurationSnapshot.h"
#include "Kestrune/settings/UsageStatistics.h"

namespace kestrune {

std::optional<std::string> encodedJson(const CustomKeyboardShortcut& shortcut);
std::optional<std::string> encodedJson(const ConfiguredButtonAction& action);
std::optional<std::string> encodedJson(const std::vector<UnifiedButtonBinding>& bindings);
std::optional<std::string> encodedJson(const std::map<RemoteButton, ButtonAction>& bindings);
std::optional<std::string> encodedJson(
    const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts);
std::optional<std::string> encodedJson(const std::map<RemoteButton, lumaro::Uuid>& identifiers);
std::optional<std::string> encodedJson(
    const std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>& bindings);
std::optional<std::string> encodedJson(const std::map<RemoteButton, bool>& flags);
std::optional<std::string> encodedJson(const RemoteButtonInteractionSettings& settings);
std::optional<std::string> encodedJson(
    const std::map<std::string, RemoteButtonGestureTiming>& timings);
std::optional<std::string> encodedJson(
    const std::map<std::string, StoredButtonGestureLearning>& learnings);
std::optional<std::string> encodedJson(const std::vector<CustomApplicationProfile>& profiles);
std::optional<std::string> encodedJson(const std::vector<RemoteDeviceProfile>& profiles);
std::optional<std::string> encodedJson(const std::map<std::string, DailyUsageStatistics>& days);
std::optional<std::string> encodedJson(const std::vector<VoiceSessionUsageRecord>& ranking);
std::optional<std::string> encodedJson(const VoiceToolUserBinding& binding);
std::optional<std::string> encodedJson(const OnboardingVoiceConfigurationSnapshot& snapshot);
std::optional<std::string> encodedJson(const std::vector<FirstUseEvent>& events);

// The values the store reads back after a write, or nothing when the text does not decode.
std::optional<std::vector<UnifiedButtonBinding>> decodedUnifiedButtonBindings(
    std::string_view json);
std::optional<RemoteButtonInteractionSettings> decodedInteractionSettings(std::string_view json);
std::optional<CustomKeyboardShortcut> decodedCustomKeyboardShortcut(std::string_view json);
std::optional<VoiceToolUserBinding> decodedVoiceToolUserBinding(std::string_view json);
// The stored first-use events, or why they do not decode.
lumaro::json::DecodeResult<std::vector<FirstUseEvent>> decodedFirstUseEvents(std::string_view json);
// Every field required.
std::optional<OnboardingVoiceConfigurationSnapshot> decodedVoiceConfigurationSnapshot(
    std::string_view json);

}  // namespace kestrune
