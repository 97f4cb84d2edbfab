// Folding the live registry: merging the profiles that share an identity, and joining the
// Bluetooth side and the HID side of one Xiaomi remote that were registered apart.

#include <array>

#include "Foundation/Log.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/RemoteProfileMerging.h"

namespace kestrune {

using lumaro::Uuid;

std::map<Uuid, Uuid> ProfileBindingStore::collapseDuplicateRemoteProfiles(
    const std::set<Uuid>& preferredProfileIDs) {
  auto result = deduplicateRemoteProfiles(remoteDeviceProfiles.get(), selectedRemoteProfileID.get(),
                                          preferredProfileIDs);
  if (result.replacements.empty()) {
    return {};
  }
  const std::string line = deduplicatedLogLine(result);
  remoteDeviceProfiles = std::move(result.profiles);
  if (result.selectedProfileID != selectedRemoteProfileID.get()) {
    selectedRemoteProfileID = result.selectedProfileID;
  }
  lumaro::writeLog(line);
  return std::move(result.replacements);
}

std::map<Uuid, Uuid> ProfileBindingStore::reconcileComplementaryRemoteProfiles(
    const std::set<Uuid>& connectedProfileIDs, const std::set<Uuid>& activeHIDProfileIDs) {
  // The models whose Bluetooth side can become known before their HID side registers.
  constexpr std::array models{XiaomiRemoteModel::rc001, XiaomiRemoteModel::rc003};
  std::map<Uuid, Uuid> replacements;
  for (const auto model : models) {
    std::vector<RemoteDeviceProfile> ofModel;
    for (const auto& profile : remoteDeviceProfiles.get()) {
      if (profile.model == model) {
        ofModel.push_back(profile);
      }
    }
    if (ofModel.size() != 2) {
      continue;
    }
    auto side = [&](bool hid) -> const RemoteDeviceProfile* {
      for (const auto& profile : ofModel) {
        if (profile.hidFingerprint.has_value() == hid &&
            profile.bluetoothIdentifier.has_value() != hid) {
          return &profile;
        }
      }
      return nullptr;
    };
    const RemoteDeviceProfile* hidSide = side(true);
    const RemoteDeviceProfile* bluetoothSide = side(false);
    // Two sides stored under one id would both be removed below.
    if (!hidSide || !bluetoothSide || hidSide->id == bluetoothSide->id) {
      continue;
    }
    const bool hidInUse =
        activeHIDProfileIDs.contains(hidSide->id) || selectedRemoteProfileID.get() == hidSide->id;
    if (!hidInUse || !connectedProfileIDs.contains(bluetoothSide->id) ||
        !complementaryProfilesMayDescribeTheSameRemote(*hidSide, *bluetoothSide)) {
      continue;
    }
    auto merged = mergingRemoteProfile(*hidSide, *bluetoothSide);
    auto index = remoteProfileIndex(hidSide->id);
    if (!index) {
      continue;
    }
    const Uuid hidID = hidSide->id;
    const Uuid bluetoothID = bluetoothSide->id;
    changeRemoteProfile(*index, [&](auto& profile) { profile = std::move(merged); });
    auto profiles = remoteDeviceProfiles.get();
    std::erase_if(profiles, [&](const auto& profile) { return profile.id == bluetoothID; });
    remoteDeviceProfiles = std::move(profiles);
    if (selectedRemoteProfileID.get() == bluetoothID) {
      selectedRemoteProfileID = hidID;
    }
    replacements.insert_or_assign(bluetoothID, hidID);
    lumaro::writeLog("SETTINGS REMOTE_PROFILE_PAIR phase=completed result=merged model=" +
                     std::string(lumaro::toRaw(model)) + " kept=hid reason=complementary_identity");
  }
  return replacements;
}

}  // namespace kestrune
