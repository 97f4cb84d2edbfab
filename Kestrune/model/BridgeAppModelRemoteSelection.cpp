// Which remote the mapping page and the button road work with: the remote that starts voice
// while none is selected, a manual choice that stays, the wait for the previously selected
// remote to come back, the connected remote chosen when it does not, the name the system knows a
// remote by, and the merge of the stored profiles that turn out to describe one remote.

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

namespace {

// How long the previously selected remote may take to come back before another is chosen.
constexpr lumaro::Duration kPreviousRemoteGrace = std::chrono::milliseconds(5000);
// While screenshots are rendered, a chosen remote is only recorded in the settings.
constexpr std::string_view kScreenshotRenderingVariable = "KESTRUNE_SETTINGS_SCREENSHOT_DIR";
constexpr std::string_view kConnectedHIDStatusPrefix = "button_mapping.status.connected";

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

std::optional<lumaro::Uuid> BridgeAppModel::activateRemoteProfile(XiaomiBluetoothBridge& bridge) {
  const auto profileID = registerBluetoothBridgeIfNeeded(bridge);
  if (!profileID) {
    return std::nullopt;
  }
  if (!settings().selectedRemoteProfile()) {
    selectRemoteProfile(*profileID);
  }
  return profileID;
}

void BridgeAppModel::noteManualRemoteProfileSelection() {
  lifecycle_->remoteSelectionWasManual = true;
  finishWaitingForPreviousRemote();
}

void BridgeAppModel::noteMappingPageVisibility(bool visible) {
  lifecycle_->isMappingPageVisible = visible;
}

void BridgeAppModel::noteMappingPageEntered() {
  lifecycle_->remoteSelectionWasManual = false;
  beginWaitingForPreviousRemote("mapping_page");
}

void BridgeAppModel::finishWaitingForPreviousRemote() {
  LifecycleState& lifecycle = *lifecycle_;
  lifecycle.isWaitingForPreviousRemote = false;
  lifecycle.previousRemoteGraceWorkItem.cancel();
}

void BridgeAppModel::beginWaitingForPreviousRemote(std::string_view trigger) {
  finishWaitingForPreviousRemote();
  LifecycleState& lifecycle = *lifecycle_;
  if (lifecycle.remoteSelectionWasManual) {
    return;
  }
  const auto selected = settings().selectedRemoteProfile();
  if (!selected) {
    applyConnectedRemoteFallback(trigger);
    return;
  }
  if (published_->connectedRemoteProfileIDs.get().contains(selected->id)) {
    logMappingPreserved("previous_remote_connected", trigger);
    return;
  }
  lifecycle.isWaitingForPreviousRemote = true;
  lifecycle.previousRemoteGraceWorkItem.replace(mainQueue_.postAfter(
      kPreviousRemoteGrace, [this, alive = lifetime_.watch(), trigger = std::string(trigger)] {
        if (alive) {
          previousRemoteGraceDidExpire(trigger);
        }
      }));
  lumaro::writeLog(
      "REMOTE MAPPING_DEFAULT phase=in_progress result=waiting reason=previous_remote_pending "
      "trigger=" +
      std::string(trigger) + " grace_ms=" +
      std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(kPreviousRemoteGrace).count()));
}

// The trigger that began the wait is not used: the outcome is logged as the expiry's own.
void BridgeAppModel::previousRemoteGraceDidExpire(std::string_view) {
  LifecycleState& lifecycle = *lifecycle_;
  lifecycle.previousRemoteGraceWorkItem.cancel();
  if (!lifecycle.isWaitingForPreviousRemote) {
    return;
  }
  lifecycle.isWaitingForPreviousRemote = false;
  if (lifecycle.remoteSelectionWasManual) {
    return;
  }
  const auto& selectedID = settings().selectedRemoteProfileID.get();
  if (selectedID && published_->connectedRemoteProfileIDs.get().contains(*selectedID)) {
    return;
  }
  applyConnectedRemoteFallback("grace_expired");
}

void BridgeAppModel::applyDefaultMappingRemoteAfterConnectionChange() {
  constexpr std::string_view trigger = "connection";
  const LifecycleState& lifecycle = *lifecycle_;
  if (!lifecycle.isMappingPageVisible) {
    logMappingPreserved("mapping_page_hidden", trigger);
    return;
  }
  if (lifecycle.remoteSelectionWasManual) {
    logMappingPreserved("manual_selection", trigger);
    return;
  }
  const auto& selectedID = settings().selectedRemoteProfileID.get();
  if (selectedID && published_->connectedRemoteProfileIDs.get().contains(*selectedID)) {
    finishWaitingForPreviousRemote();
    logMappingPreserved("previous_remote_connected", trigger);
    return;
  }
  if (lifecycle.isWaitingForPreviousRemote) {
    logMappingDefault("in_progress", "waiting", "previous_remote_pending", trigger);
    return;
  }
  if (!settings().selectedRemoteProfile()) {
    applyConnectedRemoteFallback(trigger);
    return;
  }
  logMappingPreserved("previous_remote_offline", trigger);
}

void BridgeAppModel::applyConnectedRemoteFallback(std::string_view trigger) {
  const std::vector<RemoteDeviceProfile>& profiles = settings().remoteDeviceProfiles.get();
  const auto& connected = published_->connectedRemoteProfileIDs.get();
  std::vector<RemoteDeviceProfile> candidates;
  for (const RemoteDeviceProfile& profile : profiles) {
    if (connected.contains(profile.id)) {
      candidates.push_back(profile);
    }
  }
  const TextLookup& texts = dependencies_.texts;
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
  if (first.id == settings().selectedRemoteProfileID.get()) {
    logMappingPreserved("connected_remote_already_selected", trigger);
    return;
  }
  lumaro::writeLog(
      "REMOTE MAPPING_DEFAULT phase=completed result=selected reason=previous_remote_absent "
      "family=" +
      std::string(lumaro::toRaw(first.model)) + " trigger=" + std::string(trigger));
  if (dependencies_.process.variable(kScreenshotRenderingVariable)) {
    settings().selectRemoteProfile(first.id);
  } else {
    selectRemoteProfile(first.id);
  }
}

std::optional<std::string> BridgeAppModel::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  const auto& published = published_->remoteSystemDeviceNames.get();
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

void BridgeAppModel::collapseDuplicateRemoteProfiles() {
  std::set<lumaro::Uuid> preferred = published_->connectedRemoteProfileIDs.get();
  preferred.insert(siriRemote_->connectedAppleRemoteProfileIDs.begin(),
                   siriRemote_->connectedAppleRemoteProfileIDs.end());
  preferred.insert(chromecast_->connectedChromecastProfileIDs.begin(),
                   chromecast_->connectedChromecastProfileIDs.end());
  std::map<lumaro::Uuid, lumaro::Uuid> replacements =
      settings().collapseDuplicateRemoteProfiles(preferred);

  std::set<lumaro::Uuid> activeHID;
  for (const auto& [key, monitor] : buttons_->hidMonitors) {
    if (monitor->profileID() && monitor->status().key.starts_with(kConnectedHIDStatusPrefix)) {
      activeHID.insert(*monitor->profileID());
    }
  }
  // A profile the first merge replaced keeps that replacement.
  for (const auto& [replaced, kept] :
       settings().reconcileComplementaryRemoteProfiles(preferred, activeHID)) {
    replacements.try_emplace(replaced, kept);
  }

  const std::map<lumaro::Uuid, lumaro::Uuid> finals = finalReplacementIDs(replacements);
  if (finals.empty()) {
    return;
  }
  BridgeAppModelPublished& published = *published_;
  moveProfileEntries(published.remoteSystemDeviceNames, finals);
  moveProfileEntries(published.remoteBatteryLevels, finals);
  moveProfileEntries(published.remotePowerStates, finals);
  moveProfileEntries(published.remoteButtonReadiness, finals);
  moveProfileEntries(published.remoteRecoveryStates, finals);
  RemoteTelemetryState& telemetry = *telemetry_;
  for (const auto& [dropped, kept] : finals) {
    telemetry.lastLoggedCardStatuses.erase(dropped);
    telemetry.screenshotCardStatuses.erase(dropped);
    telemetry.screenshotCardStatusDisplayOverrides.erase(dropped);
  }
  for (auto& [identity, profileID] : siriRemote_->appleRemoteProfileIDs) {
    if (const auto found = finals.find(profileID); found != finals.end()) {
      profileID = found->second;
    }
  }
  std::set<lumaro::Uuid> connected;
  for (const lumaro::Uuid& profileID : published.connectedRemoteProfileIDs.get()) {
    const auto found = finals.find(profileID);
    connected.insert(found == finals.end() ? profileID : found->second);
  }
  published.connectedRemoteProfileIDs = std::move(connected);
  refreshBluetoothPresentation();
  lumaro::writeLog(
      "REMOTE PROFILES phase=completed result=collapsed merged=" + std::to_string(finals.size()) +
      " remaining=" + std::to_string(settings().remoteDeviceProfiles.get().size()));
}

}  // namespace kestrune
