#include "Kestrune/settings/AppSettingsStoredValues.h"

#include <algorithm>
#include <vector>

#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune::stored_values {

namespace key = settings_key;

std::optional<lumaro::Bytes> storedData(const UserDefaults& defaults, std::string_view key) {
  return defaults.data(key);
}

bool flag(const UserDefaults& defaults, std::string_view key, bool absent) {
  auto value = defaults.object(key);
  return value ? value->asBoolean() : absent;
}

bool customMappingEnabled(const UserDefaults& defaults) {
  auto stored = defaults.object(key::customMappingEnabled);
  return stored ? stored->asBoolean() : defaults.boolean(key::legacyExclusiveHID);
}

AppLanguage applicationLanguage(const UserDefaults& defaults) {
  return lumaro::fromRaw<AppLanguage>(defaults.string(key::applicationLanguage).value_or(""))
      .value_or(AppLanguage::system);
}

AppIconIdentifier appIconIdentifier(const UserDefaults& defaults) {
  return defaults.string(key::appIconIdentifier)
      .transform([](std::string text) { return AppIconIdentifier{std::move(text)}; })
      .value_or(AppIconIdentifier::facetedDuck());
}

std::set<std::string> chromecastSystemReservedExceptions(const UserDefaults& defaults) {
  std::set<std::string> exceptions;
  const std::string joined = defaults.string(key::chromecastSystemReservedExceptions).value_or("");
  for (std::size_t start = 0; start <= joined.size();) {
    std::size_t comma = std::min(joined.find(',', start), joined.size());
    if (comma > start) {
      exceptions.insert(joined.substr(start, comma - start));
    }
    start = comma + 1;
  }
  return exceptions;
}

VoiceKeyMode voiceKeyMode(const UserDefaults& defaults) {
  return lumaro::fromRaw<VoiceKeyMode>(defaults.string(key::voiceKeyMode).value_or(""))
      .value_or(VoiceKeyMode::function);
}

ChromecastVoiceMode chromecastVoiceMode(const UserDefaults& defaults) {
  return defaults.string(key::chromecastVoiceMode) == "hold" ? ChromecastVoiceMode::hold
                                                             : ChromecastVoiceMode::toggle;
}

std::set<std::string> trustedPhoneIdentityFingerprints(const UserDefaults& defaults) {
  auto fingerprints = defaults.stringArray(key::trustedPhoneIdentityFingerprints)
                          .value_or(std::vector<std::string>{});
  return {fingerprints.begin(), fingerprints.end()};
}

std::optional<VoiceGestureMode> onboardingPreferredGesture(const UserDefaults& defaults) {
  auto gesture = defaults.string(key::onboardingPreferredGesture);
  return gesture ? lumaro::fromRaw<VoiceGestureMode>(*gesture) : std::nullopt;
}

}  // namespace kestrune::stored_values
