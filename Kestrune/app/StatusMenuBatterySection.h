#pragma once

// The status menu's battery rows: one disabled row per connected remote that has something to
// say, directly before the audio line, rebuilt only when a title changed. Pure; main queue only
// for the texts.

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/app/ShellMenus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"

namespace kestrune {

class LocalizationStore;

struct StatusMenuBatterySection {
  // The identifier that marks every battery row.
  static constexpr std::string_view itemIdentifier = "remoteBattery";

  // The rows' titles, in the order of the stored profiles.
  static std::vector<std::string> titles(
      std::span<const RemoteDeviceProfile> profiles, const std::set<lumaro::Uuid>& connectedIDs,
      const std::map<lumaro::Uuid, int>& levels,
      const std::map<lumaro::Uuid, RemotePowerState>& powerStates,
      const LocalizationStore& localization);

  // Puts rows of these titles directly before the entry of role `before`; false, with the menu
  // untouched, when the rows already read so or `before` is not in the menu.
  static bool update(std::vector<MenuEntry>& menu, MenuEntryRole before,
                     const std::vector<std::string>& titles);

  // The number of battery rows in the menu.
  static std::size_t rowCount(std::span<const MenuEntry> menu);
};

}  // namespace kestrune
