// The check of a complete configuration snapshot read from a backup file: a backup is restored
// whole or not at all, so the first value out of shape refuses the snapshot. The result is the
// snapshot normalised for the restore, with this computer's identifiers of the remotes it
// already knows put back.

#include "Kestrune/settings/ConfigurationExchange.h"

#include <algorithm>
#include <set>
#include <string>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/AppIconIdentifierJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/ConfigurationImportValidators.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings/SettingsFeatureHooks.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

using lumaro::json::Json;

namespace {

constexpr std::size_t kSnapshotTextLimit = 256;
constexpr std::size_t kSnapshotRemoteProfileLimit = 256;
constexpr std::size_t kSnapshotReservedExceptionLimit = 64;

bool fitsSnapshotLimit(std::string_view value) {
  return value.size() <= kSnapshotTextLimit ||
         lumaro::platform::text::characterCount(value) <= kSnapshotTextLimit;
}

// A stored shortcut exactly as a shortcut is recorded: within the limits and carrying only its
// normalised modifier bits.
bool isSnapshotShortcut(const CustomKeyboardShortcut& shortcut) {
  return shortcut.keyCode <= 127 &&
         (shortcut.keyLabel.size() <= 64 ||
          lumaro::platform::text::characterCount(shortcut.keyLabel) <= 64) &&
         shortcut.modifierFlagsRawValue == shortcut.modifierFlags().rawValue;
}

bool isSnapshotAction(const ConfiguredButtonAction& action) {
  auto cleaned = validatedConfiguredAction(action);
  return cleaned && *cleaned == action;
}

struct SnapshotButtonMaps {
  const std::map<std::string, ButtonAction>& bindings;
  const std::map<std::string, CustomKeyboardShortcut>& shortcuts;
  const std::map<std::string, lumaro::Uuid>& applicationIDs;
  const std::map<std::string, std::map<std::string, ConfiguredButtonAction>>& secondary;
};

bool areSnapshotButtonMapsValid(const SnapshotButtonMaps& maps,
                                const std::vector<lumaro::Uuid>& applicationIDs) {
  auto isButton = [](const std::string& key) {
    return lumaro::fromRaw<RemoteButton>(key).has_value();
  };
  if (!std::ranges::all_of(maps.bindings,
                           [&](const auto& entry) { return isButton(entry.first); })) {
    return false;
  }
  if (!std::ranges::all_of(maps.shortcuts, [&](const auto& entry) {
        return isButton(entry.first) && isSnapshotShortcut(entry.second);
      })) {
    return false;
  }
  if (!std::ranges::all_of(maps.applicationIDs, [&](const auto& entry) {
        return isButton(entry.first) &&
               std::ranges::find(applicationIDs, entry.second) != applicationIDs.end();
      })) {
    return false;
  }
  return std::ranges::all_of(maps.secondary, [&](const auto& entry) {
    return isButton(entry.first) && std::ranges::all_of(entry.second, [](const auto& trigger) {
             return lumaro::fromRaw<ButtonTrigger>(trigger.first) &&
                    isSnapshotAction(trigger.second);
           });
  });
}

// A backup snapshot read whole: its members in shape, its configuration through the
// whole-document check, its preferences decoded.
struct BackupSnapshotParts {
  Json snapshot;
  PersonalizedConfiguration configuration;
  CompleteConfigurationPreferences preferences;
};

ConfigurationResult<BackupSnapshotParts> readBackupSnapshot(std::span<const std::uint8_t> bytes) {
  const auto invalid = configurationFailure(AppConfigurationError::invalidValues);
  if (bytes.size() > kConfigurationFileSizeLimit) {
    return invalid;
  }
  auto parsed = lumaro::json::parse(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!parsed) {
    return configurationFailure(parsed.error());
  }
  Json snapshot = std::move(*parsed);
  if (!snapshot.is_object() || !snapshot.contains("configuration") ||
      !snapshot.contains("preferences")) {
    return invalid;
  }
  auto pendingMember = snapshot.find("pendingApplications");
  if (pendingMember == snapshot.end() || !pendingMember->is_array() ||
      !std::ranges::all_of(*pendingMember, [](const Json& id) { return id.is_string(); })) {
    return invalid;
  }
  // Only an object can be written back as a document of its own.
  if (!snapshot.at("configuration").is_object()) {
    return invalid;
  }
  auto configuration = ConfigurationExchange::validatedConfiguration(
      lumaro::bytesOf(lumaro::json::dump(snapshot.at("configuration"))));
  if (!configuration) {
    return configurationFailure(std::move(configuration.error()));
  }
  if (!snapshot.at("preferences").is_object()) {
    return invalid;
  }
  auto preferences =
      lumaro::json::fromJson<CompleteConfigurationPreferences>(snapshot.at("preferences"));
  if (!preferences) {
    return configurationFailure(preferences.error());
  }
  return BackupSnapshotParts{std::move(snapshot), std::move(*configuration),
                             std::move(*preferences)};
}

bool isSnapshotApplication(const std::vector<lumaro::Uuid>& applicationIDs,
                           const lumaro::Uuid& id) {
  return std::ranges::find(applicationIDs, id) != applicationIDs.end();
}

// The pending ids in their canonical upper-case form, in which they are compared and stored;
// none when one is no UUID or names no application of the snapshot.
std::optional<std::set<std::string>> canonicalPendingApplications(
    const Json& texts, const std::vector<lumaro::Uuid>& applicationIDs) {
  std::set<std::string> pending;
  for (const Json& text : texts) {
    auto id = lumaro::Uuid::parse(text.get_ref<const std::string&>());
    if (!id || !isSnapshotApplication(applicationIDs, *id)) {
      return std::nullopt;
    }
    pending.insert(id->uuidString());
  }
  return pending;
}

// Device names within their limit, application and remote ids unique, the selected remote one
// of them, and no more remotes and reserved exceptions than a backup may hold.
bool areSnapshotIdentitiesValid(const PersonalizedConfiguration& configuration,
                                const CompleteConfigurationPreferences& preferences,
                                const std::vector<lumaro::Uuid>& applicationIDs) {
  if (!fitsSnapshotLimit(configuration.selectedAudioDeviceUID) ||
      (configuration.macMicrophoneInputUID &&
       !fitsSnapshotLimit(*configuration.macMicrophoneInputUID))) {
    return false;
  }
  if (std::set<lumaro::Uuid>(applicationIDs.begin(), applicationIDs.end()).size() !=
      applicationIDs.size()) {
    return false;
  }
  std::set<lumaro::Uuid> remoteIDs;
  for (const auto& profile : preferences.remoteDeviceProfiles) {
    remoteIDs.insert(profile.id);
  }
  return remoteIDs.size() == preferences.remoteDeviceProfiles.size() &&
         (!preferences.selectedRemoteProfileID ||
          remoteIDs.contains(*preferences.selectedRemoteProfileID)) &&
         preferences.remoteDeviceProfiles.size() <= kSnapshotRemoteProfileLimit &&
         preferences.chromecastSystemReservedExceptions.size() <= kSnapshotReservedExceptionLimit;
}

const std::map<std::string, lumaro::Uuid> kNoSnapshotApplicationIDs;

// The configuration's bindings, hold modes and timings exactly as this system writes them.
bool areSnapshotConfigurationBindingsValid(const PersonalizedConfiguration& configuration,
                                           const std::vector<lumaro::Uuid>& applicationIDs) {
  if (!areSnapshotButtonMapsValid(
          {configuration.buttonBindings, configuration.buttonShortcuts,
           configuration.buttonApplicationProfileIDs ? *configuration.buttonApplicationProfileIDs
                                                     : kNoSnapshotApplicationIDs,
           configuration.secondaryButtonBindings},
          applicationIDs)) {
    return false;
  }
  for (const auto& binding :
       configuration.unifiedBaseBindings.value_or(std::vector<UnifiedButtonBinding>{})) {
    const auto& applicationID = binding.configured.applicationProfileID;
    if (!isSnapshotAction(binding.configured) ||
        (applicationID && !isSnapshotApplication(applicationIDs, *applicationID))) {
      return false;
    }
  }
  if (configuration.interactionSettings && !configuration.interactionSettings->isWellFormed()) {
    return false;
  }
  return gestureTimingsAreWellFormed(configuration.buttonGestureTimingsByModel.value_or(
      std::map<std::string, RemoteButtonGestureTiming>{}));
}

// Each remote's mappings as the configuration's, without this computer's identifiers.
bool areSnapshotRemoteProfilesValid(const std::vector<RemoteDeviceProfile>& profiles,
                                    const std::vector<lumaro::Uuid>& applicationIDs) {
  return std::ranges::all_of(profiles, [&](const RemoteDeviceProfile& profile) {
    const auto& mappings = profile.mappings;
    return (!mappings.interactionSettings || mappings.interactionSettings->isWellFormed()) &&
           !profile.bluetoothIdentifier && !profile.hidFingerprint &&
           fitsSnapshotLimit(profile.customName) &&
           areSnapshotButtonMapsValid(
               {mappings.buttonBindings, mappings.buttonShortcuts,
                mappings.buttonApplicationProfileIDs ? *mappings.buttonApplicationProfileIDs
                                                     : kNoSnapshotApplicationIDs,
                mappings.secondaryButtonBindings},
               applicationIDs);
  });
}

// Applications that pass the import's check, without this computer's path and target.
bool areSnapshotApplicationsValid(const std::vector<CustomApplicationProfile>& applications,
                                  const lumaro::platform::Workspace& workspace) {
  return std::ranges::none_of(applications, [&](const CustomApplicationProfile& application) {
    return std::holds_alternative<RejectedApplicationProfile>(
               validatedApplicationProfile(application, workspace)) ||
           application.accessibilityTarget || !application.applicationPath.empty() ||
           (application.focusShortcut && !isSnapshotShortcut(*application.focusShortcut));
  });
}

// This computer's own identifiers of the remotes it knows, by id and model.
void putBackLocalRemoteIdentifiers(std::vector<RemoteDeviceProfile>& profiles,
                                   const std::vector<RemoteDeviceProfile>& local) {
  for (auto& profile : profiles) {
    auto twin = std::ranges::find_if(local, [&](const RemoteDeviceProfile& candidate) {
      return candidate.id == profile.id && candidate.model == profile.model;
    });
    if (twin != local.end()) {
      profile.bluetoothIdentifier = twin->bluetoothIdentifier;
      profile.hidFingerprint = twin->hidFingerprint;
    }
  }
}

// The common phrases of a backup go back into the supplement they came from, which the
// installed hook must accept.
ConfigurationResult<void> checkedSnapshotSupplement(Json& snapshot, ConfigurationSupplement* hook) {
  const auto invalid = configurationFailure(AppConfigurationError::invalidValues);
  if (auto phrases = snapshot.find("commonPhrases"); phrases != snapshot.end()) {
    if (!phrases->is_object() && !phrases->is_array()) {
      return invalid;
    }
    const auto text = lumaro::json::dump(*phrases, {.pretty = false, .sortedKeys = true});
    snapshot.erase("commonPhrases");
    snapshot["supplement"] = lumaro::toBase64(lumaro::bytesOf(text));
  }
  if (auto supplement = snapshot.find("supplement"); supplement != snapshot.end()) {
    if (!supplement->is_string()) {
      return invalid;
    }
    auto decoded = lumaro::fromBase64(supplement->get_ref<const std::string&>());
    if (!decoded || hook == nullptr) {
      return configurationFailure(AppConfigurationError::unsupportedVersion);
    }
    if (auto accepted = hook->validate(*decoded); !accepted) {
      return configurationFailure(accepted.error());
    }
  }
  return {};
}

}  // namespace

ConfigurationResult<lumaro::Bytes> ConfigurationExchange::validatedCompleteConfigurationSnapshot(
    std::span<const std::uint8_t> bytes) const {
  auto parts = readBackupSnapshot(bytes);
  if (!parts) {
    return configurationFailure(std::move(parts.error()));
  }
  auto& [snapshot, configuration, preferences] = *parts;
  const auto applications =
      configuration.customApplicationProfiles.value_or(std::vector<CustomApplicationProfile>{});
  std::vector<lumaro::Uuid> applicationIDs;
  for (const auto& application : applications) {
    applicationIDs.push_back(application.id);
  }
  // A backup is restored whole or not at all: the first value out of shape refuses it.
  const auto pending =
      canonicalPendingApplications(snapshot.at("pendingApplications"), applicationIDs);
  if (!areSnapshotIdentitiesValid(configuration, preferences, applicationIDs) || !pending ||
      !areSnapshotConfigurationBindingsValid(configuration, applicationIDs) ||
      !areSnapshotApplicationsValid(applications, workspace_) ||
      !areSnapshotRemoteProfilesValid(preferences.remoteDeviceProfiles, applicationIDs)) {
    return configurationFailure(AppConfigurationError::invalidValues);
  }

  putBackLocalRemoteIdentifiers(preferences.remoteDeviceProfiles,
                                settings_.profiles().remoteDeviceProfiles.get());
  auto preferencesObject = lumaro::json::toJson(preferences);
  if (!preferencesObject) {
    return configurationFailure(preferencesObject.error());
  }
  snapshot["preferences"] = std::move(*preferencesObject);
  snapshot["selectedRemoteProfileID"] = preferences.selectedRemoteProfileID
                                            ? preferences.selectedRemoteProfileID->uuidString()
                                            : std::string();
  snapshot["pendingApplications"] =
      Json(std::vector<std::string>(pending->begin(), pending->end()));
  if (auto supplement = checkedSnapshotSupplement(snapshot, supplement_); !supplement) {
    return configurationFailure(std::move(supplement.error()));
  }
  return lumaro::bytesOf(lumaro::json::dump(snapshot, {.pretty = false, .sortedKeys = true}));
}

}  // namespace kestrune
