#include "Kestrune/settings/RemoteProfileMerging.h"

#include <string_view>
#include <utility>

#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

using lumaro::Uuid;
using lumaro::platform::text::trimmingWhitespaceAndNewlines;

template <class T>
void fillIfAbsent(std::optional<T>& value, const std::optional<T>& fallback) {
  if (!value) {
    value = fallback;
  }
}

// The trimmed text, when it is not blank.
std::optional<std::string_view> nonBlank(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  auto trimmed = trimmingWhitespaceAndNewlines(*text);
  return trimmed.empty() ? std::nullopt : std::optional(trimmed);
}

// Both present and different.
template <class T>
bool conflict(const std::optional<T>& first, const std::optional<T>& second) {
  return first && second && *first != *second;
}

// Re-pointing an identifier to itself says nothing, and an identifier that survives again (two
// profiles stored with one id) is no longer replaced: either would make the chains loop.
void recordReplacement(std::map<Uuid, Uuid>& replacements, const Uuid& absorbed,
                       const Uuid& survivor) {
  if (absorbed == survivor) {
    return;
  }
  replacements.erase(survivor);
  replacements.insert_or_assign(absorbed, survivor);
}

}  // namespace

RemoteDeviceMappings defaultRemoteMappings() {
  return RemoteDeviceMappings::make(ProfileBindingStore::defaultBindings(), {}, {}, {}, {},
                                    std::nullopt);
}

bool isDefaultRemoteMappings(const RemoteDeviceMappings& mappings) {
  return mappings.parsedButtonBindings() == ProfileBindingStore::defaultBindings() &&
         mappings.parsedButtonShortcuts().empty() &&
         mappings.parsedButtonApplicationProfileIDs().empty() &&
         mappings.parsedSecondaryButtonBindings().empty() &&
         mappings.parsedButtonRapidPressEnabled().empty() &&
         mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{}) ==
             RemoteButtonInteractionSettings{};
}

RemoteDeviceProfile mergingRemoteProfile(RemoteDeviceProfile merged,
                                         const RemoteDeviceProfile& secondary) {
  if (merged.model == XiaomiRemoteModel::unknown) {
    merged.model = secondary.model;
  }
  fillIfAbsent(merged.lastKnownBluetoothName, secondary.lastKnownBluetoothName);
  fillIfAbsent(merged.hardwareIdentity, secondary.hardwareIdentity);
  fillIfAbsent(merged.bluetoothIdentifier, secondary.bluetoothIdentifier);
  fillIfAbsent(merged.hidFingerprint, secondary.hidFingerprint);
  if (trimmingWhitespaceAndNewlines(merged.customName).empty()) {
    const auto name = trimmingWhitespaceAndNewlines(secondary.customName);
    const bool serialLike =
        RemoteDeviceIdentity::looksLikeSerial(name) && RemoteDeviceIdentity::token(name);
    if (!name.empty() && !serialLike) {
      merged.customName = secondary.customName;
    }
  }
  if (isDefaultRemoteMappings(merged.mappings) && !isDefaultRemoteMappings(secondary.mappings)) {
    merged.mappings = secondary.mappings;
  }
  return merged;
}

int remoteProfileScore(const RemoteDeviceProfile& profile) {
  int score = 0;
  if (profile.model != XiaomiRemoteModel::unknown) {
    score += 2;
  }
  if (!trimmingWhitespaceAndNewlines(profile.customName).empty()) {
    score += 1;
  }
  if (!isDefaultRemoteMappings(profile.mappings)) {
    score += 2;
  }
  return score;
}

bool shouldKeepRemoteProfile(const RemoteDeviceProfile& candidate, const RemoteDeviceProfile& other,
                             const std::optional<Uuid>& selectedProfileID,
                             const std::set<Uuid>& preferredProfileIDs) {
  const bool candidatePreferred = preferredProfileIDs.contains(candidate.id);
  if (candidatePreferred != preferredProfileIDs.contains(other.id)) {
    return candidatePreferred;
  }
  if (selectedProfileID == candidate.id) {
    return true;
  }
  if (selectedProfileID == other.id) {
    return false;
  }
  return remoteProfileScore(candidate) >= remoteProfileScore(other);
}

RemoteProfileDeduplicationResult deduplicateRemoteProfiles(
    std::vector<RemoteDeviceProfile> profiles, std::optional<Uuid> selectedProfileID,
    const std::set<Uuid>& preferredProfileIDs) {
  RemoteProfileDeduplicationResult result{{}, selectedProfileID, {}};
  std::map<std::string, std::size_t> positions;
  for (auto& profile : profiles) {
    const auto [position, first] =
        positions.try_emplace(RemoteDeviceIdentity::key(profile), result.profiles.size());
    if (first) {
      result.profiles.push_back(std::move(profile));
      continue;
    }
    auto& entry = result.profiles[position->second];
    const bool keepEntry =
        shouldKeepRemoteProfile(entry, profile, selectedProfileID, preferredProfileIDs);
    const auto& survivor = keepEntry ? entry : profile;
    const auto& absorbed = keepEntry ? profile : entry;
    const Uuid survivorID = survivor.id;
    const Uuid absorbedID = absorbed.id;
    entry = mergingRemoteProfile(survivor, absorbed);
    recordReplacement(result.replacements, absorbedID, survivorID);
    if (result.selectedProfileID == absorbedID) {
      result.selectedProfileID = survivorID;
    }
  }
  return result;
}

bool complementaryProfilesMayDescribeTheSameRemote(const RemoteDeviceProfile& hidSide,
                                                   const RemoteDeviceProfile& bluetoothSide) {
  if (conflict(hidSide.hardwareIdentity, bluetoothSide.hardwareIdentity)) {
    return false;
  }
  if (conflict(nonBlank(hidSide.lastKnownBluetoothName),
               nonBlank(bluetoothSide.lastKnownBluetoothName))) {
    return false;
  }
  const auto hidName = trimmingWhitespaceAndNewlines(hidSide.customName);
  const auto bluetoothName = trimmingWhitespaceAndNewlines(bluetoothSide.customName);
  if (!hidName.empty() && !bluetoothName.empty()) {
    return hidName == bluetoothName;
  }
  return true;
}

std::string deduplicatedLogLine(const RemoteProfileDeduplicationResult& result) {
  return "SETTINGS REMOTE_PROFILES phase=completed result=deduplicated removed=" +
         std::to_string(result.replacements.size()) +
         " remaining=" + std::to_string(result.profiles.size());
}

}  // namespace kestrune
