#pragma once

// How the settings store reads its preferences back from the user defaults: the rules that
// loading and following another process's change share. Used by the store's own files only.

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune::stored_values {

using lumaro::platform::UserDefaults;

// The Boolean under a key, or `absent` when the key holds nothing.
bool flag(const UserDefaults& defaults, std::string_view key, bool absent);
// The stored setting, or the older name's until the setting is next assigned.
bool customMappingEnabled(const UserDefaults& defaults);
AppLanguage applicationLanguage(const UserDefaults& defaults);
// Kept as stored: the icon catalogue resolves identifiers it does not have.
AppIconIdentifier appIconIdentifier(const UserDefaults& defaults);
// Every non-empty piece between commas, exactly as written.
std::set<std::string> chromecastSystemReservedExceptions(const UserDefaults& defaults);
VoiceKeyMode voiceKeyMode(const UserDefaults& defaults);
ChromecastVoiceMode chromecastVoiceMode(const UserDefaults& defaults);
std::set<std::string> trustedPhoneIdentityFingerprints(const UserDefaults& defaults);
// None for an absent key or an unknown gesture.
std::optional<VoiceGestureMode> onboardingPreferredGesture(const UserDefaults& defaults);

// The data value under a key; nothing when it holds none.
std::optional<lumaro::Bytes> storedData(const UserDefaults& defaults, std::string_view key);

// Assigns the value read back, unless the property holds it already.
template <class T>
void adopt(lumaro::Published<T>& property, T value) {
  if (!(property.get() == value)) {
    property = std::move(value);
  }
}

// Which of the keys another process changed.
class ChangedKeys {
 public:
  explicit ChangedKeys(const std::vector<std::string>& keys) : keys_(keys) {}
  bool operator()(std::string_view key) const {
    return std::ranges::find(keys_, key) != keys_.end();
  }
  bool any(std::initializer_list<std::string_view> keys) const {
    return std::ranges::any_of(keys, *this);
  }

 private:
  const std::vector<std::string>& keys_;
};

// A JSON value stored as data: none when the key holds none, the decoded value, or nothing at
// all when it does not decode (the property keeps what it holds; the next load rescues it).
template <class T>
std::optional<std::optional<T>> storedJson(const UserDefaults& defaults, std::string_view key,
                                           std::optional<T> (*decode)(std::string_view)) {
  auto data = storedData(defaults, key);
  if (!data) {
    return std::optional<T>();
  }
  auto value = decode(lumaro::stringOf(*data));
  if (!value) {
    return std::nullopt;
  }
  return value;
}

}  // namespace kestrune::stored_values
