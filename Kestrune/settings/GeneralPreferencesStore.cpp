#include "Kestrune/settings/GeneralPreferencesStore.h"

#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/AppSettingsStoredValues.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

std::string joinedSorted(const std::set<std::string>& members) {
  std::string joined;
  for (const auto& member : members) {
    if (!joined.empty()) {
      joined += ',';
    }
    joined += member;
  }
  return joined;
}

// The switches written as they are assigned and followed when another process changes them,
// each under its own key; `absent` is the value of a key that holds nothing.
struct PreferenceFlag {
  lumaro::Published<bool> GeneralPreferencesStore::*property;
  std::string_view key;
  bool absent;
};

constexpr PreferenceFlag kPreferenceFlags[] = {
    {&GeneralPreferencesStore::showDockIcon, key::showDockIcon, true},
    {&GeneralPreferencesStore::showStatusBarIcon, key::showStatusBarIcon, true},
    {&GeneralPreferencesStore::openMainWindowAtLaunch, key::openMainWindowAtLaunch, true},
    {&GeneralPreferencesStore::chromecastAllowSystemReservedKeys,
     key::chromecastAllowSystemReservedKeys, false},
    {&GeneralPreferencesStore::siriRemoteScrollArrowReversed, key::siriRemoteScrollArrowReversed,
     false},
    {&GeneralPreferencesStore::siriRemoteEnabled, key::siriRemoteEnabled, false},
    {&GeneralPreferencesStore::siriRemoteNeedsUserAction, key::siriRemoteNeedsUserAction, false},
    {&GeneralPreferencesStore::chromecastEnabled, key::chromecastEnabled, true},
    {&GeneralPreferencesStore::chromecastHCIButtonsEnabled, key::chromecastHCIButtonsEnabled,
     false},
};

}  // namespace

GeneralPreferencesStore::GeneralPreferencesStore(lumaro::platform::UserDefaults& defaults)
    : defaults_(defaults) {}

void GeneralPreferencesStore::trustPhoneIdentity(const std::string& fingerprint) {
  if (fingerprint.empty()) {
    return;
  }
  auto fingerprints = trustedPhoneIdentityFingerprints.get();
  fingerprints.insert(fingerprint);
  trustedPhoneIdentityFingerprints = std::move(fingerprints);
}

void GeneralPreferencesStore::installStoredCustomMapping() {
  customMappingEnabled.set(stored_values::customMappingEnabled(defaults_));
}

void GeneralPreferencesStore::installStoredInterface() {
  const auto& defaults = defaults_;
  applicationLanguage.set(stored_values::applicationLanguage(defaults));
  appIconIdentifier.set(stored_values::appIconIdentifier(defaults));
  showDockIcon.set(stored_values::flag(defaults, key::showDockIcon, true));
  showStatusBarIcon.set(stored_values::flag(defaults, key::showStatusBarIcon, true));
  openMainWindowAtLaunch.set(stored_values::flag(defaults, key::openMainWindowAtLaunch, true));
}

void GeneralPreferencesStore::installStoredTrustedPhones() {
  trustedPhoneIdentityFingerprints.set(stored_values::trustedPhoneIdentityFingerprints(defaults_));
}

void GeneralPreferencesStore::observeStoredProperties() {
  auto& defaults = defaults_;
  auto observe = [this](auto& property, auto observer) {
    observers_.push_back(property.onDidChange(std::move(observer)));
  };
  observe(customMappingEnabled,
          [&defaults](bool enabled) { defaults.set(key::customMappingEnabled, enabled); });
  for (const PreferenceFlag& flag : kPreferenceFlags) {
    observe(this->*flag.property,
            [&defaults, flagKey = flag.key](bool value) { defaults.set(flagKey, value); });
  }
  observe(applicationLanguage, [&defaults](AppLanguage language) {
    defaults.set(key::applicationLanguage, lumaro::toRaw(language));
  });
  observe(appIconIdentifier, [&defaults](const AppIconIdentifier& identifier) {
    defaults.set(key::appIconIdentifier, identifier.rawValue);
  });
  observe(chromecastSystemReservedExceptions, [&defaults](const std::set<std::string>& names) {
    defaults.set(key::chromecastSystemReservedExceptions, joinedSorted(names));
  });
  observe(trustedPhoneIdentityFingerprints, [&defaults](const std::set<std::string>& fingerprints) {
    defaults.set(key::trustedPhoneIdentityFingerprints,
                 std::vector<std::string>(fingerprints.begin(), fingerprints.end()));
  });
}

void GeneralPreferencesStore::adoptStoredChanges(const std::vector<std::string>& keys) {
  using stored_values::adopt;
  const stored_values::ChangedKeys changed(keys);
  const auto& defaults = defaults_;
  if (changed(key::customMappingEnabled) || changed(key::legacyExclusiveHID)) {
    adopt(customMappingEnabled, stored_values::customMappingEnabled(defaults));
  }
  if (changed(key::applicationLanguage)) {
    adopt(applicationLanguage, stored_values::applicationLanguage(defaults));
  }
  if (changed(key::appIconIdentifier)) {
    adopt(appIconIdentifier, stored_values::appIconIdentifier(defaults));
  }
  for (const PreferenceFlag& flag : kPreferenceFlags) {
    if (changed(flag.key)) {
      adopt(this->*flag.property, stored_values::flag(defaults, flag.key, flag.absent));
    }
  }
  if (changed(key::chromecastSystemReservedExceptions)) {
    adopt(chromecastSystemReservedExceptions,
          stored_values::chromecastSystemReservedExceptions(defaults));
  }
  if (changed(key::trustedPhoneIdentityFingerprints)) {
    adopt(trustedPhoneIdentityFingerprints,
          stored_values::trustedPhoneIdentityFingerprints(defaults));
  }
}

}  // namespace kestrune
