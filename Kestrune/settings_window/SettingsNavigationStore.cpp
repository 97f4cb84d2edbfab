#include "Kestrune/settings_window/SettingsNavigationStore.h"

#include <array>

namespace kestrune {

std::span<const SettingsSection> SettingsPageBehavior::sidebarShortcutOrder() {
  static const std::array<SettingsSection, 6> order{
      SettingsSection::mapping(),      SettingsSection::connection(),
      SettingsSection::applications(), SettingsSection::transcripts(),
      SettingsSection::statistics(),   SettingsSection::about(),
  };
  return order;
}

std::vector<SettingsSection> settingsVisibleSections() {
  const auto order = SettingsPageBehavior::sidebarShortcutOrder();
  return {order.begin(), order.end()};
}

}  // namespace kestrune
