// What the views and the status item show about remote connections, and which remote the
// mapping page and the button road work with: the profiles connected now, whether any remote is,
// the connection status line and its text, each remote card's status and its log; the names the
// system knows the connected remotes by, read from their bridges and the Siri Remotes' HID
// interfaces; the selection, the remote that starts voice while none is selected, a manual
// choice that stays, the wait for the previously selected remote to come back, the connected
// remote chosen when it does not, and the merge of the stored profiles that describe one remote.

#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/remote_profiles/RemoteDeviceNameReader.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

namespace {

constexpr std::string_view kSearchingKey = "connection.status.searching";

bool isReadyState(const BluetoothBridgeState& state) {
  return state.is<BluetoothBridgeState::Ready>();
}

LocalizedMessage plainMessage(std::string_view key) {
  return LocalizedMessage{std::string(key), {}};
}

using CardReadiness = RemoteFunctionReadiness;

// The output's own status says the voice path cannot work.
bool audioStatusIsFailure(std::string_view key) {
  return key.find("failed") != std::string_view::npos ||
         key.find("unavailable") != std::string_view::npos;
}

CardReadiness siriRemoteVoiceReadiness(std::string_view status) {
  if (status == "ready") {
    return CardReadiness::ready;
  }
  if (status.starts_with("unavailable:")) {
    return CardReadiness::failed;
  }
  if (status.starts_with("preparing")) {
    return CardReadiness::checking;
  }
  return CardReadiness::unknown;
}

// The counts one refresh logs.
struct NameRefreshCounts {
  int requested = 0;
  int resolved = 0;
  int changed = 0;
};

// How long the previously selected remote may take to come back before another is chosen.
constexpr lumaro::Duration kPreviousRemoteGrace = std::chrono::milliseconds(5000);
// While screenshots are rendered, a chosen remote is only recorded in the settings.
constexpr std::string_view kScreenshotRenderingVariable = "KESTRUNE_SETTINGS_SCREENSHOT_DIR";

void logMappingDefault(std::string_view phase, std::string_view result, std::string_view reason,
                       std::string_view trigger) {
  lumaro::writeLog("REMOTE MAPPING_DEFAULT phase=" + std::string(phase) +
                   " result=" + std::string(result) + " reason=" + std::string(reason) +
                   " trigger=" + std::string(trigger));
}

void logMappingPreserved(std::string_view reason, std::string_view trigger) {
  logMappingDefault("completed", "preserved", reason, trigger);
}

// Moves the entry of a dropped profile to the profile that absorbed it, unless that one has its
// own; the dropped entry goes either way. Whether the map changed.
template <class ProfileMap>
bool moveProfileEntry(ProfileMap& map, const lumaro::Uuid& dropped, const lumaro::Uuid& kept) {
  const auto found = map.find(dropped);
  if (found == map.end()) {
    return false;
  }
  map.try_emplace(kept, found->second);
  map.erase(found);
  return true;
}

template <class Value>
void moveProfileEntries(lumaro::Published<std::map<lumaro::Uuid, Value>>& property,
                        const std::map<lumaro::Uuid, lumaro::Uuid>& finalIDs) {
  auto entries = property.get();
  bool moved = false;
  for (const auto& [dropped, kept] : finalIDs) {
    moved = moveProfileEntry(entries, dropped, kept) || moved;
  }
  if (moved) {
    property = std::move(entries);
  }
}

// Each replaced id paired with the id it ends at, following the chain of replacements until an
// id has none or one repeats. A chain never ends at the id it started from.
std::map<lumaro::Uuid, lumaro::Uuid> finalReplacementIDs(
    const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) {
  std::map<lumaro::Uuid, lumaro::Uuid> finals;
  for (const auto& [replaced, next] : replacements) {
    std::set<lumaro::Uuid> seen{replaced, next};
    lumaro::Uuid current = next;
    for (auto step = replacements.find(current);
         step != replacements.end() && seen.insert(step->second).second;
         step = replacements.find(current)) {
      current = step->second;
    }
    if (current != replaced) {
      finals.emplace(replaced, current);
    }
  }
  return finals;
}

}  // namespace

// ---- Presentation ----

void BluetoothRemotes::refreshBluetoothPresentation() {
  const auto& profiles = profiles_.remoteDeviceProfiles.get();
  const auto& appleConnected = connectedAppleRemoteProfileIDs_;
  const std::set<lumaro::Uuid> chromecastConnected = port_.connectedChromecastProfileIDs();
  const auto& states = bluetoothBridgeStates_;

  std::set<lumaro::Uuid> connected;
  for (const auto& [identifier, bridge] : bluetoothBridges_) {
    const BluetoothBridgeState* state = reportedBluetoothBridgeState(*bridge);
    if (state == nullptr || !isReadyState(*state)) {
      continue;
    }
    for (const RemoteDeviceProfile& profile : profiles) {
      if (profile.bluetoothIdentifier == identifier) {
        connected.insert(profile.id);
        break;
      }
    }
  }
  connected.insert(appleConnected.begin(), appleConnected.end());
  connected.insert(chromecastConnected.begin(), chromecastConnected.end());

  const BluetoothBridgeState* firstReady = nullptr;
  for (const auto& [serial, state] : states) {
    if (isReadyState(state)) {
      firstReady = &state;
      break;
    }
  }

  const auto selected = profiles_.selectedRemoteProfile();
  const auto& selectedID = profiles_.selectedRemoteProfileID.get();
  const XiaomiBluetoothBridge* selectedBridge = selectedBluetoothBridge();
  const BluetoothBridgeState* selectedState =
      selectedBridge ? reportedBluetoothBridgeState(*selectedBridge) : nullptr;

  LocalizedMessage status;
  if (selected && usesPrivateAdapter(selected->model) && !connected.contains(selected->id)) {
    status = plainMessage(kSearchingKey);
  } else if (selectedID && appleConnected.contains(*selectedID)) {
    status = plainMessage("connection.status.apple_remote_connected");
  } else if (selectedID && chromecastConnected.contains(*selectedID)) {
    status = plainMessage("connection.status.chromecast_connected");
  } else if (selectedState != nullptr) {
    status = selectedState->message();
  } else if (firstReady != nullptr) {
    status = firstReady->message();
  } else if (!appleConnected.empty()) {
    status = plainMessage("connection.status.apple_remote_connected");
  } else if (!chromecastConnected.empty()) {
    status = plainMessage("connection.status.chromecast_connected");
  } else if (!states.empty()) {
    status = states.begin()->second.message();
  } else {
    status = plainMessage(kSearchingKey);
  }

  const bool isConnected =
      firstReady != nullptr || !appleConnected.empty() || !chromecastConnected.empty();
  writes_.connectedRemoteProfileIDs = std::move(connected);
  writes_.isConnected = isConnected;
  writes_.connectionStatus = std::move(status);
  logRemoteCardStatusChanges();
}

void BluetoothRemotes::logRemoteCardStatusChanges() {
  for (const RemoteDeviceProfile& profile : profiles_.remoteDeviceProfiles.get()) {
    const RemoteDeviceCardStatus status = remoteCardStatus(profile, true);
    const auto [entry, added] = lastLoggedCardStatuses_.try_emplace(profile.id, status);
    if (!added && entry->second == status) {
      continue;
    }
    entry->second = status;
    ++cardStatusOperation_;
    lumaro::writeLog("REMOTE CARD_STATUS operation_id=card_" +
                     std::to_string(cardStatusOperation_) +
                     " phase=observed state=" + std::string(lumaro::toRaw(status)) +
                     " scope=local_readiness external_result=unknown");
  }
}

std::string BluetoothRemotes::connectionStatusText(const LocalizationStore& localization) const {
  const LocalizedMessage& status = writes_.connectionStatus.get();
  if (status.key == kSearchingKey) {
    const auto selected = profiles_.selectedRemoteProfile();
    if (selected && selected->model != XiaomiRemoteModel::unknown) {
      return localization.formatted("connection.status.searching_for_device",
                                    {displayName(selected->model, localization)});
    }
  }
  return localization.resolved(status);
}

// ---- Card status ----

RemoteDeviceCardStatus BluetoothRemotes::remoteCardStatus(const RemoteDeviceProfile& profile,
                                                          bool history) {
  RemoteCardStatusInputs inputs;
  inputs.history = history;
  inputs.model = profile.model;
  if (const auto fixed = screenshotCardStatuses_.find(profile.id);
      fixed != screenshotCardStatuses_.end()) {
    inputs.screenshotStatus = fixed->second;
    return kestrune::remoteCardStatus(inputs);
  }
  inputs.isConnected = writes_.connectedRemoteProfileIDs->contains(profile.id);
  if (inputs.isConnected) {
    inputs.buttons = remoteButtonsReadiness(profile);
    inputs.voice = remoteVoiceReadiness(profile);
  } else {
    const auto& recoveries = writes_.remoteRecoveryStates.get();
    if (const auto recovery = recoveries.find(profile.id); recovery != recoveries.end()) {
      inputs.recoveryStatus = recovery->second;
    }
  }
  return kestrune::remoteCardStatus(inputs);
}

std::optional<RemoteDeviceCardStatusDisplay> BluetoothRemotes::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  const auto& overrides = screenshotCardStatusDisplayOverrides_;
  const auto found = overrides.find(profileID);
  if (found == overrides.end()) {
    return std::nullopt;
  }
  return found->second;
}

RemoteFunctionReadiness BluetoothRemotes::remoteButtonsReadiness(
    const RemoteDeviceProfile& profile) const {
  const bool isChromecast = profile.model == XiaomiRemoteModel::chromecastVoiceRemote;
  if (!preferences_.customMappingEnabled.get()) {
    // The system handles the buttons itself; only the Chromecast remote's may not arrive.
    return isChromecast ? CardReadiness::unknown : CardReadiness::ready;
  }
  const HIDPermissionSnapshot permissions = port_.hidPermissions();
  if (!permissions.inputMonitoringGranted || !permissions.accessibilityGranted) {
    return CardReadiness::failed;
  }
  if (isAppleSiriRemote(profile.model)) {
    return connectedAppleRemoteProfileIDs_.contains(profile.id) ? CardReadiness::ready
                                                                : CardReadiness::unknown;
  }
  const auto& readiness = published_.remoteButtonReadiness.get();
  const auto known = readiness.find(profile.id);
  if (isChromecast) {
    if (port_.chromecastHIDPresent() == false) {
      return CardReadiness::failed;
    }
    return known == readiness.end() ? CardReadiness::unknown : known->second;
  }
  if (known != readiness.end()) {
    return known->second;
  }
  return buttonsReadiness(port_.hidMonitorStatusKey(profile.id));
}

RemoteFunctionReadiness BluetoothRemotes::remoteVoiceReadiness(
    const RemoteDeviceProfile& profile) const {
  if (voiceAudio_.selectedAudioDeviceUID->empty()) {
    return CardReadiness::failed;
  }
  const std::string& audioKey = published_.audioStatus->key;
  if (audioStatusIsFailure(audioKey)) {
    return CardReadiness::failed;
  }
  // A Xiaomi remote's voice reaches the tool only through its mapped voice key.
  if (!usesPrivateAdapter(profile.model)) {
    const bool direct = (voiceAudio_.voiceKeyMode.get() == VoiceKeyMode::function &&
                         !voiceAudio_.voiceFnTapModeEnabled.get()) ||
                        port_.voiceKeyNeutralized();
    if (!direct) {
      return port_.voiceMappingReadbackMatched() == false ? CardReadiness::failed
                                                          : CardReadiness::checking;
    }
  }
  if (audioKey != "audio.output.current_format" && !published_.isAudioOutputReady.get()) {
    return CardReadiness::unknown;
  }
  if (isAppleSiriRemote(profile.model)) {
    return siriRemoteVoiceReadiness(published_.siriRemoteAudioStatus.get());
  }
  if (profile.model == XiaomiRemoteModel::chromecastVoiceRemote) {
    return std::holds_alternative<ChromecastLinkStatus::Connected>(
               published_.chromecastStatus->value)
               ? CardReadiness::ready
               : CardReadiness::unknown;
  }
  if (!profile.bluetoothIdentifier) {
    return CardReadiness::unknown;
  }
  const auto bridge = bluetoothBridges_.find(*profile.bluetoothIdentifier);
  if (bridge == bluetoothBridges_.end()) {
    return CardReadiness::unknown;
  }
  const BluetoothBridgeState* state = reportedBluetoothBridgeState(*bridge->second);
  return state != nullptr && state->is<BluetoothBridgeState::Ready>() ? CardReadiness::ready
                                                                      : CardReadiness::unknown;
}

// ---- Names ----

void BluetoothRemotes::refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason reason) {
  if (!port_.started() ||
      bluetooth_.authorization() != lumaro::platform::BluetoothAuthorization::allowedAlways) {
    return;
  }
  const std::uint64_t operation = ++remoteDeviceNameRefreshOperation_;
  const std::string_view reasonText = lumaro::toRaw(reason);
  NameRefreshCounts counts;

  // Counts a name that says something as resolved and publishes its normal form; a name of
  // white space alone publishes nothing, and the name published before stays.
  const auto publishName = [this, &counts](const lumaro::Uuid& profileID, const std::string& name) {
    std::string normalized = RemoteDeviceNamePolicy::normalizedName(name);
    if (normalized.empty()) {
      return;
    }
    ++counts.resolved;
    auto names = writes_.remoteSystemDeviceNames.get();
    if (const auto found = names.find(profileID);
        found == names.end() || found->second != normalized) {
      names[profileID] = std::move(normalized);
      writes_.remoteSystemDeviceNames = std::move(names);
    }
  };

  // The settings store changes the profile list as it records names: work on a copy.
  const std::vector<RemoteDeviceProfile> profiles = profiles_.remoteDeviceProfiles.get();
  std::vector<lumaro::Uuid> bridgeIdentifiers;
  for (const auto& [identifier, bridge] : bluetoothBridges_) {
    bridgeIdentifiers.push_back(identifier);
  }
  for (const lumaro::Uuid& identifier : bridgeIdentifiers) {
    const auto bridge = bluetoothBridges_.find(identifier);
    if (bridge == bluetoothBridges_.end()) {
      continue;
    }
    const auto profile = std::ranges::find(profiles, std::optional(identifier),
                                           &RemoteDeviceProfile::bluetoothIdentifier);
    if (profile == profiles.end() ||
        !writes_.connectedRemoteProfileIDs.get().contains(profile->id)) {
      continue;
    }
    ++counts.requested;
    bridge->second->requestBatteryTelemetryRefresh(reasonText, false);
    const std::optional<std::string> name = bridge->second->currentSystemDeviceName();
    if (!name) {
      continue;
    }
    publishName(profile->id, *name);
    if (profiles_.updateRemoteProfileSystemName(profile->id, name, std::nullopt)) {
      ++counts.changed;
    }
  }

  std::vector<RemoteDeviceProfile> siriRemotes;
  for (const RemoteDeviceProfile& profile : profiles) {
    if (connectedAppleRemoteProfileIDs_.contains(profile.id)) {
      siriRemotes.push_back(profile);
    }
  }
  if (!siriRemotes.empty()) {
    const auto hidNames =
        RemoteDeviceNameReader::readHIDNames(hidDevices_, pairedBluetoothDevices_);
    counts.requested += static_cast<int>(siriRemotes.size());
    for (const RemoteDeviceProfile& profile : siriRemotes) {
      if (!profile.hidFingerprint) {
        continue;
      }
      const auto entry = hidNames.find(*profile.hidFingerprint);
      if (entry == hidNames.end()) {
        continue;
      }
      const RemoteDeviceNameReader::HIDName& hid = entry->second;
      publishName(profile.id, hid.name);
      if (profiles_.updateRemoteProfileSystemName(profile.id, hid.name, hid.serialNumber)) {
        ++counts.changed;
      }
      if (profiles_.updateRemoteProfileHardwareIdentity(profile.id, hid.serialNumber)) {
        ++counts.changed;
      }
    }
  }

  collapseDuplicateRemoteProfiles();
  lumaro::writeLog("REMOTE NAME REFRESH operation_id=" + std::to_string(operation) +
                   " phase=completed reason=" + std::string(reasonText) +
                   " requested=" + std::to_string(counts.requested) + " resolved=" +
                   std::to_string(counts.resolved) + " changed=" + std::to_string(counts.changed) +
                   " unavailable=" + std::to_string(counts.requested - counts.resolved));
}

std::optional<std::string> BluetoothRemotes::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  const auto& published = writes_.remoteSystemDeviceNames.get();
  if (const auto found = published.find(profile.id); found != published.end()) {
    return found->second;
  }
  if (profile.lastKnownBluetoothName) {
    return profile.lastKnownBluetoothName;
  }
  std::string custom = RemoteDeviceNamePolicy::normalizedName(profile.customName);
  if (custom.empty()) {
    return std::nullopt;
  }
  return custom;
}

void BluetoothRemotes::publishSystemDeviceName(const lumaro::Uuid& profileID, std::string name) {
  auto names = writes_.remoteSystemDeviceNames.get();
  names[profileID] = std::move(name);
  writes_.remoteSystemDeviceNames = std::move(names);
}

// ---- Selection ----

void BluetoothRemotes::selectRemoteProfile(const lumaro::Uuid& profileID) {
  port_.remoteSelectionWillChange(profileID);
  profiles_.selectRemoteProfile(profileID);
  port_.refreshAppleRemoteHIDStatus();
  refreshBluetoothPresentation();
}

std::optional<lumaro::Uuid> BluetoothRemotes::activateRemoteProfile(XiaomiBluetoothBridge& bridge) {
  const auto profileID = registerBluetoothBridgeIfNeeded(bridge);
  if (!profileID) {
    return std::nullopt;
  }
  if (!profiles_.selectedRemoteProfile()) {
    selectRemoteProfile(*profileID);
  }
  return profileID;
}

void BluetoothRemotes::noteManualRemoteProfileSelection() {
  remoteSelectionWasManual_ = true;
  finishWaitingForPreviousRemote();
}

void BluetoothRemotes::noteMappingPageVisibility(bool visible) {
  isMappingPageVisible_ = visible;
}

void BluetoothRemotes::noteMappingPageEntered() {
  remoteSelectionWasManual_ = false;
  beginWaitingForPreviousRemote("mapping_page");
}

void BluetoothRemotes::finishWaitingForPreviousRemote() {
  isWaitingForPreviousRemote_ = false;
  previousRemoteGraceWorkItem_.cancel();
}

void BluetoothRemotes::beginWaitingForPreviousRemote(std::string_view trigger) {
  finishWaitingForPreviousRemote();
  if (remoteSelectionWasManual_) {
    return;
  }
  const auto selected = profiles_.selectedRemoteProfile();
  if (!selected) {
    applyConnectedRemoteFallback(trigger);
    return;
  }
  if (writes_.connectedRemoteProfileIDs.get().contains(selected->id)) {
    logMappingPreserved("previous_remote_connected", trigger);
    return;
  }
  isWaitingForPreviousRemote_ = true;
  previousRemoteGraceWorkItem_.replace(
      mainQueue_.postAfter(kPreviousRemoteGrace, [this] { previousRemoteGraceDidExpire(); }));
  lumaro::writeLog(
      "REMOTE MAPPING_DEFAULT phase=in_progress result=waiting reason=previous_remote_pending "
      "trigger=" +
      std::string(trigger) + " grace_ms=" +
      std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(kPreviousRemoteGrace).count()));
}

// The outcome is logged as the expiry's own, whatever began the wait.
void BluetoothRemotes::previousRemoteGraceDidExpire() {
  previousRemoteGraceWorkItem_.cancel();
  if (!isWaitingForPreviousRemote_) {
    return;
  }
  isWaitingForPreviousRemote_ = false;
  if (remoteSelectionWasManual_) {
    return;
  }
  const auto& selectedID = profiles_.selectedRemoteProfileID.get();
  if (selectedID && writes_.connectedRemoteProfileIDs.get().contains(*selectedID)) {
    return;
  }
  applyConnectedRemoteFallback("grace_expired");
}

void BluetoothRemotes::applyDefaultMappingRemoteAfterConnectionChange() {
  constexpr std::string_view trigger = "connection";
  if (!isMappingPageVisible_) {
    logMappingPreserved("mapping_page_hidden", trigger);
    return;
  }
  if (remoteSelectionWasManual_) {
    logMappingPreserved("manual_selection", trigger);
    return;
  }
  const auto& selectedID = profiles_.selectedRemoteProfileID.get();
  if (selectedID && writes_.connectedRemoteProfileIDs.get().contains(*selectedID)) {
    finishWaitingForPreviousRemote();
    logMappingPreserved("previous_remote_connected", trigger);
    return;
  }
  if (isWaitingForPreviousRemote_) {
    logMappingDefault("in_progress", "waiting", "previous_remote_pending", trigger);
    return;
  }
  if (!profiles_.selectedRemoteProfile()) {
    applyConnectedRemoteFallback(trigger);
    return;
  }
  logMappingPreserved("previous_remote_offline", trigger);
}

void BluetoothRemotes::applyConnectedRemoteFallback(std::string_view trigger) {
  const std::vector<RemoteDeviceProfile>& profiles = profiles_.remoteDeviceProfiles.get();
  const auto& connected = writes_.connectedRemoteProfileIDs.get();
  std::vector<RemoteDeviceProfile> candidates;
  for (const RemoteDeviceProfile& profile : profiles) {
    if (connected.contains(profile.id)) {
      candidates.push_back(profile);
    }
  }
  const TextLookup& texts = texts_;
  const auto ordered = RemoteDeviceNamePolicy::sortedForCards(
      candidates,
      [&](const RemoteDeviceProfile& profile) {
        return RemoteDeviceNamePolicy::displayName(profile, profiles,
                                                   displayName(profile.model, texts));
      },
      [this](const RemoteDeviceProfile& profile) { return systemDeviceName(profile); });
  if (ordered.empty()) {
    logMappingPreserved("no_connected_remote", trigger);
    return;
  }
  const RemoteDeviceProfile& first = ordered.front();
  if (first.id == profiles_.selectedRemoteProfileID.get()) {
    logMappingPreserved("connected_remote_already_selected", trigger);
    return;
  }
  lumaro::writeLog(
      "REMOTE MAPPING_DEFAULT phase=completed result=selected reason=previous_remote_absent "
      "family=" +
      std::string(lumaro::toRaw(first.model)) + " trigger=" + std::string(trigger));
  if (process_.variable(kScreenshotRenderingVariable)) {
    profiles_.selectRemoteProfile(first.id);
  } else {
    selectRemoteProfile(first.id);
  }
}

void BluetoothRemotes::collapseDuplicateRemoteProfiles() {
  std::set<lumaro::Uuid> preferred = writes_.connectedRemoteProfileIDs.get();
  preferred.insert(connectedAppleRemoteProfileIDs_.begin(), connectedAppleRemoteProfileIDs_.end());
  const std::set<lumaro::Uuid> chromecast = port_.connectedChromecastProfileIDs();
  preferred.insert(chromecast.begin(), chromecast.end());
  std::map<lumaro::Uuid, lumaro::Uuid> replacements =
      profiles_.collapseDuplicateRemoteProfiles(preferred);

  const std::set<lumaro::Uuid> activeHID = port_.hidConnectedProfileIDs();
  // A profile the first merge replaced keeps that replacement.
  for (const auto& [replaced, kept] :
       profiles_.reconcileComplementaryRemoteProfiles(preferred, activeHID)) {
    replacements.try_emplace(replaced, kept);
  }

  const std::map<lumaro::Uuid, lumaro::Uuid> finals = finalReplacementIDs(replacements);
  if (finals.empty()) {
    return;
  }
  moveProfileEntries(writes_.remoteSystemDeviceNames, finals);
  moveProfileEntries(writes_.remoteBatteryLevels, finals);
  moveProfileEntries(writes_.remotePowerStates, finals);
  port_.remoteProfilesDidMerge(finals);
  moveProfileEntries(writes_.remoteRecoveryStates, finals);
  for (const auto& [dropped, kept] : finals) {
    lastLoggedCardStatuses_.erase(dropped);
    screenshotCardStatuses_.erase(dropped);
    screenshotCardStatusDisplayOverrides_.erase(dropped);
  }
  for (auto& [identity, profileID] : appleRemoteProfileIDs_) {
    if (const auto found = finals.find(profileID); found != finals.end()) {
      profileID = found->second;
    }
  }
  std::set<lumaro::Uuid> connected;
  for (const lumaro::Uuid& profileID : writes_.connectedRemoteProfileIDs.get()) {
    const auto found = finals.find(profileID);
    connected.insert(found == finals.end() ? profileID : found->second);
  }
  writes_.connectedRemoteProfileIDs = std::move(connected);
  refreshBluetoothPresentation();
  lumaro::writeLog(
      "REMOTE PROFILES phase=completed result=collapsed merged=" + std::to_string(finals.size()) +
      " remaining=" + std::to_string(profiles_.remoteDeviceProfiles.get().size()));
}

}  // namespace kestrune
