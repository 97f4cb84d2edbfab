#include "Kestrune/app/StatusMenuBatterySection.h"

#include <algorithm>
#include <optional>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"

namespace kestrune {

namespace {

bool isBatteryRow(const MenuEntry& entry) {
  return entry.role == MenuEntryRole::batteryRow;
}

// What the row says of one remote; none when it gets no row.
std::optional<std::string> batteryStatusText(
    const RemoteDeviceProfile& profile, const std::map<lumaro::Uuid, int>& levels,
    const std::map<lumaro::Uuid, RemotePowerState>& powerStates, const LocalizationStore& texts) {
  if (profile.model == XiaomiRemoteModel::chromecastVoiceRemote) {
    return std::nullopt;
  }
  if (const auto level = levels.find(profile.id); level != levels.end()) {
    return std::to_string(level->second) + "%";
  }
  const auto power = powerStates.find(profile.id);
  if (power != powerStates.end() && power->second == RemotePowerState::externalPower) {
    return texts.text("remote.device.power.external");
  }
  if (power != powerStates.end() && power->second == RemotePowerState::charging) {
    return texts.text("remote.device.power.charging");
  }
  if (isAppleSiriRemote(profile.model)) {
    return std::nullopt;
  }
  return texts.text("common.value.unknown");
}

}  // namespace

std::vector<std::string> StatusMenuBatterySection::titles(
    std::span<const RemoteDeviceProfile> profiles, const std::set<lumaro::Uuid>& connectedIDs,
    const std::map<lumaro::Uuid, int>& levels,
    const std::map<lumaro::Uuid, RemotePowerState>& powerStates,
    const LocalizationStore& localization) {
  std::vector<const RemoteDeviceProfile*> connected;
  for (const auto& profile : profiles) {
    if (connectedIDs.contains(profile.id)) {
      connected.push_back(&profile);
    }
  }
  std::vector<std::string> titles;
  for (const auto* profile : connected) {
    const auto status = batteryStatusText(*profile, levels, powerStates, localization);
    if (!status) {
      continue;
    }
    // A remote without a row still counts towards the named form.
    if (connected.size() == 1) {
      titles.push_back(localization.formatted("menu.remote_battery", {*status}));
    } else {
      const std::string defaultName =
          localization.text("remote.device.model." + std::string(lumaro::toRaw(profile->model)));
      titles.push_back(localization.formatted(
          "menu.named_remote_battery",
          {RemoteDeviceNamePolicy::displayName(*profile, profiles, defaultName), *status}));
    }
  }
  return titles;
}

bool StatusMenuBatterySection::update(std::vector<MenuEntry>& menu, MenuEntryRole before,
                                      const std::vector<std::string>& titles) {
  const auto anchor = std::find_if(
      menu.begin(), menu.end(), [before](const MenuEntry& entry) { return entry.role == before; });
  if (anchor == menu.end()) {
    return false;
  }
  std::vector<std::string> existing;
  for (const auto& entry : menu) {
    if (isBatteryRow(entry)) {
      existing.push_back(entry.title);
    }
  }
  if (existing == titles) {
    return false;
  }
  std::erase_if(menu, isBatteryRow);
  auto position = std::find_if(menu.begin(), menu.end(),
                               [before](const MenuEntry& entry) { return entry.role == before; });
  for (const auto& title : titles) {
    position = menu.insert(
        position, MenuEntry{.title = title, .enabled = false, .role = MenuEntryRole::batteryRow});
    ++position;
  }
  return true;
}

std::size_t StatusMenuBatterySection::rowCount(std::span<const MenuEntry> menu) {
  return static_cast<std::size_t>(std::count_if(menu.begin(), menu.end(), isBatteryRow));
}

}  // namespace kestrune
