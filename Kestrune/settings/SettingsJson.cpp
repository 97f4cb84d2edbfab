#include "Kestrune/settings/SettingsJson.h"

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/LocalUsageLedger.h"

namespace kestrune {

namespace {

template <class T>
std::optional<std::string> encoded(const T& value) {
  auto text = lumaro::json::encode(value);
  return text ? std::optional(std::move(*text)) : std::nullopt;
}

}  // namespace

std::optional<std::string> encodedJson(const CustomKeyboardShortcut& shortcut) {
  return encoded(shortcut);
}
std::optional<std::string> encodedJson(const ConfiguredButtonAction& action) {
  return encoded(action);
}
std::optional<std::string> encodedJson(const std::vector<UnifiedButtonBinding>& bindings) {
  return encoded(bindings);
}
std::optional<std::string> encodedJson(const std::map<RemoteButton, ButtonAction>& bindings) {
  return encoded(bindings);
}
std::optional<std::string> encodedJson(
    const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts) {
  return encoded(shortcuts);
}
std::optional<std::string> encodedJson(const std::map<RemoteButton, lumaro::Uuid>& identifiers) {
  return encoded(identifiers);
}
std::optional<std::string> encodedJson(
    const std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>& bindings) {
  return encoded(bindings);
}
std::optional<std::string> encodedJson(const std::map<RemoteButton, bool>& flags) {
  return encoded(flags);
}
std::optional<std::string> encodedJson(const RemoteButtonInteractionSettings& settings) {
  return encoded(settings);
}
std::optional<std::string> encodedJson(
    const std::map<std::string, RemoteButtonGestureTiming>& timings) {
  return encoded(timings);
}
std::optional<std::string> encodedJson(
    const std::map<std::string, StoredButtonGestureLearning>& learnings) {
  return encoded(learnings);
}
std::optional<std::string> encodedJson(const std::vector<CustomApplicationProfile>& profiles) {
  return encoded(profiles);
}
std::optional<std::string> encodedJson(const std::vector<RemoteDeviceProfile>& profiles) {
  return encoded(profiles);
}
std::optional<std::string> encodedJson(const std::map<std::string, DailyUsageStatistics>& days) {
  return encoded(days);
}
std::optional<std::string> encodedJson(const std::vector<VoiceSessionUsageRecord>& ranking) {
  return encoded(ranking);
}
std::optional<std::string> encodedJson(const VoiceToolUserBinding& binding) {
  return encoded(binding);
}
std::optional<std::string> encodedJson(const OnboardingVoiceConfigurationSnapshot& snapshot) {
  return encoded(snapshot);
}
std::optional<std::string> encodedJson(const std::vector<FirstUseEvent>& events) {
  return encoded(events);
}

lumaro::json::EncodeResult encodeJson(const std::map<std::string, DailyUsageStatistics>& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<std::map<std::string, DailyUsageStatistics>> decodeJson(
    std::string_view text, lumaro::json::As<std::map<std::string, DailyUsageStatistics>>) {
  return lumaro::json::decode<std::map<std::string, DailyUsageStatistics>>(text);
}

lumaro::json::EncodeResult encodeJson(const std::vector<VoiceSessionUsageRecord>& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<std::vector<VoiceSessionUsageRecord>> decodeJson(
    std::string_view text, lumaro::json::As<std::vector<VoiceSessionUsageRecord>>) {
  return lumaro::json::decode<std::vector<VoiceSessionUsageRecord>>(text);
}

lumaro::json::EncodeResult encodeJson(const LocalUsageArchive& archive,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(archive, format);
}
lumaro::json::DecodeResult<LocalUsageArchive> decodeJson(std::string_view text,
                                                         lumaro::json::As<LocalUsageArchive>) {
  return lumaro::json::decode<LocalUsageArchive>(text);
}

std::optional<std::vector<UnifiedButtonBinding>> decodedUnifiedButtonBindings(
    std::string_view json) {
  auto value = lumaro::json::decode<std::vector<UnifiedButtonBinding>>(json);
  return value ? std::optional(std::move(*value)) : std::nullopt;
}
std::optional<RemoteButtonInteractionSettings> decodedInteractionSettings(std::string_view json) {
  auto value = lumaro::json::decode<RemoteButtonInteractionSettings>(json);
  return value ? std::optional(std::move(*value)) : std::nullopt;
}

std::optional<CustomKeyboardShortcut> decodedCustomKeyboardShortcut(std::string_view json) {
  auto value = lumaro::json::decode<CustomKeyboardShortcut>(json);
  return value ? std::optional(std::move(*value)) : std::nullopt;
}
std::optional<VoiceToolUserBinding> decodedVoiceToolUserBinding(std::string_view json) {
  auto value = lumaro::json::decode<VoiceToolUserBinding>(json);
  return value ? std::optional(std::move(*value)) : std::nullopt;
}

lumaro::json::DecodeResult<std::vector<FirstUseEvent>> decodedFirstUseEvents(
    std::string_view json) {
  return lumaro::json::decode<std::vector<FirstUseEvent>>(json);
}

std::optional<OnboardingVoiceConfigurationSnapshot> decodedVoiceConfigurationSnapshot(
    std::string_view json) {
  auto value = lumaro::json::decode<OnboardingVoiceConfigurationSnapshot>(json);
  return value ? std::optional(*value) : std::nullopt;
}

}  // namespace kestrune
