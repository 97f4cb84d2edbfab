#pragma once

// The shell's menus as plain descriptions, in the current language: the application menu of the
// settings window's menu bar, the Go menu of the offered sections, and the status menu with its
// language submenu and version line. The Qt part turns a description into menus and reports the
// chosen entry's action back; the descriptions are also what the menus' golden text shows. Pure;
// main queue only for the texts.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Kestrune/settings_window/SettingsSection.h"

namespace lumaro::platform {
class BundleInformation;
}  // namespace lumaro::platform

namespace kestrune {

class LocalizationStore;

enum class MenuAction {
  none,
  showAbout,
  hide,
  hideOthers,
  showAll,
  quit,
  showLog,
  closeKeyWindow,
  undo,
  redo,
  cut,
  copy,
  paste,
  selectAll,
  focusSearchField,
  minimize,
  selectSettingsSection,
  selectLanguage,
  showSettings,
  toggleMacMicrophone,
  reconnect,
};

// The status menu's entries whose titles follow the coordinator's state (the status lines and
// the Mac-microphone switch) and the battery rows.
enum class MenuEntryRole {
  plain,
  connectionLine,
  audioLine,
  hidLine,
  macMicrophone,
  batteryRow,
};

// A key equivalent with the primary modifier (Ctrl here), plus the ones named.
struct KeyEquivalent {
  std::string key{};
  bool shift = false;
  bool option = false;
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

struct MenuEntry {
  bool separator = false;
  std::string title{};
  MenuAction action = MenuAction::none;
  std::optional<KeyEquivalent> keyEquivalent{};
  // The section or language raw value the action is about.
  std::string representedObject{};
  bool enabled = true;
  bool checked = false;
  bool hidden = false;
  // Shown in the system's red.
  bool emphasized = false;
  std::string toolTip{};
  MenuEntryRole role = MenuEntryRole::plain;
  std::vector<MenuEntry> submenu{};

  static MenuEntry separatorEntry() { return MenuEntry{.separator = true}; }
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// One top-level menu of the menu bar.
struct MenuDescription {
  std::string title{};
  std::vector<MenuEntry> entries{};
  friend bool operator==(const MenuDescription&, const MenuDescription&) = default;
};

// The five menus of the menu bar: the application, File, Edit, Go (empty until it opens) and
// Window. The Go menu is the fourth.
std::vector<MenuDescription> applicationMenu(const LocalizationStore& texts);
inline constexpr std::size_t kGoMenuIndex = 3;

// The Go menu: one entry per offered section, the six of the shortcut order with Ctrl-1 to
// Ctrl-6.
std::vector<MenuEntry> goMenuEntries(std::span<const SettingsSection> visibleSections,
                                     const LocalizationStore& texts);
// Empty for the sections that show no title, else the text of the title key.
std::string settingsSectionTitle(const SettingsSection& section, const LocalizationStore& texts);

// The system, Simplified Chinese and English entries, the current one checked.
MenuEntry languageMenuItem(const LocalizationStore& texts);
// "app.version_with_build" with the short version and the build, or "app.version" without a
// build; an unknown short version reads "common.value.unknown".
std::string versionTitle(const lumaro::platform::BundleInformation& bundle,
                         const LocalizationStore& texts);

// The status menu as built, before the status lines are filled and the battery rows inserted.
std::vector<MenuEntry> statusMenuEntries(const lumaro::platform::BundleInformation& bundle,
                                         const LocalizationStore& texts);

// The menus as indented text, one entry a line: how a menu is reviewed and compared.
std::string describeMenus(std::span<const MenuDescription> menus);

}  // namespace kestrune
