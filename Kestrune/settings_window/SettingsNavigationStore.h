#pragma once

// Where the settings window and the application shell meet: the section the window shows, the
// sections it offers in sidebar order, and a section the shell asks it to show (the window takes
// it and sets it back to none). The shell makes one and hands it to the window; main queue only.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsSection.h"

namespace kestrune {

class SettingsNavigationStore final {
 public:
  SettingsNavigationStore() = default;
  SettingsNavigationStore(const SettingsNavigationStore&) = delete;
  SettingsNavigationStore& operator=(const SettingsNavigationStore&) = delete;

  lumaro::Published<SettingsSection> currentSection{SettingsSection::mapping()};
  lumaro::Published<std::vector<SettingsSection>> visibleSections;
  lumaro::Published<std::optional<SettingsSection>> requestedSection;
};

// The sections Ctrl-1 to Ctrl-6 reach, and the window always offers, in this order.
struct SettingsPageBehavior {
  static std::span<const SettingsSection> sidebarShortcutOrder();
};

// The sections the settings window offers: the six of the shortcut order, whatever features
// are visible.
std::vector<SettingsSection> settingsVisibleSections();

}  // namespace kestrune
