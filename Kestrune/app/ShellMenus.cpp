#include "Kestrune/app/ShellMenus.h"

#include <array>
#include <utility>

#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

namespace {

MenuEntry menuItem(const LocalizationStore& texts, std::string_view key, MenuAction action,
                   std::optional<KeyEquivalent> keyEquivalent = std::nullopt) {
  return MenuEntry{
      .title = texts.text(key), .action = action, .keyEquivalent = std::move(keyEquivalent)};
}

KeyEquivalent ctrl(std::string key) {
  return KeyEquivalent{.key = std::move(key)};
}

std::string_view actionName(MenuAction action) {
  static constexpr std::array names{
      "",
      "showAbout",
      "hide",
      "hideOthers",
      "showAll",
      "quit",
      "showLog",
      "closeKeyWindow",
      "undo",
      "redo",
      "cut",
      "copy",
      "paste",
      "selectAll",
      "focusSearchField",
      "minimize",
      "selectSettingsSection",
      "selectLanguage",
      "showSettings",
      "toggleMacMicrophone",
      "reconnect",
  };
  return names[static_cast<std::size_t>(action)];
}

void describeEntries(std::span<const MenuEntry> entries, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (const auto& entry : entries) {
    if (entry.separator) {
      out += indent + "---\n";
      continue;
    }
    // The lines the coordinator's state fills show their role.
    static constexpr std::array roles{"",      "<connection>",     "<audio>",
                                      "<hid>", "<mac microphone>", "<battery>"};
    std::string line =
        indent + (entry.title.empty() ? roles[static_cast<std::size_t>(entry.role)] : entry.title);
    if (entry.action != MenuAction::none) {
      line += " -> " + std::string(actionName(entry.action));
      if (!entry.representedObject.empty()) {
        line += "(" + entry.representedObject + ")";
      }
    }
    if (entry.keyEquivalent) {
      line += " [" + std::string(entry.keyEquivalent->option ? "Alt+" : "") +
              (entry.keyEquivalent->shift ? "Shift+" : "") + "Ctrl+" + entry.keyEquivalent->key +
              "]";
    }
    if (!entry.enabled) {
      line += " (disabled)";
    }
    if (entry.checked) {
      line += " (checked)";
    }
    out += line + "\n";
    describeEntries(entry.submenu, depth + 1, out);
  }
}

}  // namespace

std::vector<MenuDescription> applicationMenu(const LocalizationStore& texts) {
  using A = MenuAction;
  const auto sep = MenuEntry::separatorEntry();
  // This desktop hides no other applications: the entry stays, disabled.
  auto hideOthers = menuItem(texts, "common.action.hide_others", A::hideOthers,
                             KeyEquivalent{.key = "h", .option = true});
  hideOthers.enabled = false;
  return {
      MenuDescription{texts.text("app.name"),
                      {menuItem(texts, "menu.about", A::showAbout), sep,
                       menuItem(texts, "common.action.hide", A::hide, ctrl("h")),
                       std::move(hideOthers), menuItem(texts, "common.action.show_all", A::showAll),
                       sep, menuItem(texts, "common.action.quit", A::quit, ctrl("q"))}},
      MenuDescription{texts.text("menu.file"),
                      {menuItem(texts, "menu.open_log_folder", A::showLog), sep,
                       menuItem(texts, "common.action.close", A::closeKeyWindow, ctrl("w"))}},
      MenuDescription{
          texts.text("menu.edit"),
          {menuItem(texts, "common.action.undo", A::undo, ctrl("z")),
           menuItem(texts, "common.action.redo", A::redo, KeyEquivalent{.key = "z", .shift = true}),
           sep, menuItem(texts, "common.action.cut", A::cut, ctrl("x")),
           menuItem(texts, "common.action.copy", A::copy, ctrl("c")),
           menuItem(texts, "common.action.paste", A::paste, ctrl("v")), sep,
           menuItem(texts, "common.action.select_all", A::selectAll, ctrl("a")), sep,
           menuItem(texts, "common.action.find", A::focusSearchField, ctrl("f"))}},
      MenuDescription{texts.text("menu.go"), {}},
      MenuDescription{texts.text("menu.window"),
                      {menuItem(texts, "common.action.minimize", A::minimize, ctrl("m"))}},
  };
}

std::string settingsSectionTitle(const SettingsSection& section, const LocalizationStore& texts) {
  const auto key = section.titleKey();
  return key.empty() ? std::string() : texts.text(key);
}

std::vector<MenuEntry> goMenuEntries(std::span<const SettingsSection> visibleSections,
                                     const LocalizationStore& texts) {
  const auto order = SettingsPageBehavior::sidebarShortcutOrder();
  std::vector<MenuEntry> entries;
  for (const auto& section : visibleSections) {
    MenuEntry entry{.title = settingsSectionTitle(section, texts),
                    .action = MenuAction::selectSettingsSection,
                    .representedObject = section.rawValue};
    for (std::size_t index = 0; index < order.size(); ++index) {
      if (order[index] == section) {
        entry.keyEquivalent = ctrl(std::to_string(index + 1));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

MenuEntry languageMenuItem(const LocalizationStore& texts) {
  MenuEntry item{.title = texts.text("menu.language")};
  for (const auto language :
       {AppLanguage::system, AppLanguage::simplifiedChinese, AppLanguage::english}) {
    item.submenu.push_back(MenuEntry{
        .title = language == AppLanguage::system ? texts.text("language.system")
                                                 : nativeDisplayName(language),
        .action = MenuAction::selectLanguage,
        .representedObject = std::string(lumaro::toRaw(language)),
        .checked = texts.language() == language,
    });
  }
  return item;
}

std::string versionTitle(const lumaro::platform::BundleInformation& bundle,
                         const LocalizationStore& texts) {
  const std::string version = bundle.shortVersion().value_or(texts.text("common.value.unknown"));
  if (const auto build = bundle.build()) {
    return texts.formatted("app.version_with_build", {version, *build});
  }
  return texts.formatted("app.version", {version});
}

std::vector<MenuEntry> statusMenuEntries(const lumaro::platform::BundleInformation& bundle,
                                         const LocalizationStore& texts) {
  using A = MenuAction;
  const auto sep = MenuEntry::separatorEntry();
  auto line = [](MenuEntryRole role) { return MenuEntry{.enabled = false, .role = role}; };
  MenuEntry version{.title = versionTitle(bundle, texts), .enabled = false};
  return {
      menuItem(texts, "menu.open_settings", A::showSettings),
      sep,
      line(MenuEntryRole::connectionLine),
      line(MenuEntryRole::audioLine),
      line(MenuEntryRole::hidLine),
      sep,
      MenuEntry{.action = A::toggleMacMicrophone, .role = MenuEntryRole::macMicrophone},
      menuItem(texts, "connection.action.reconnect", A::reconnect),
      menuItem(texts, "menu.show_logs", A::showLog),
      languageMenuItem(texts),
      sep,
      menuItem(texts, "menu.about", A::showAbout),
      std::move(version),
      sep,
      menuItem(texts, "common.action.quit", A::quit),
  };
}

std::string describeMenus(std::span<const MenuDescription> menus) {
  std::string out;
  for (const auto& menu : menus) {
    out += "[" + menu.title + "]\n";
    describeEntries(menu.entries, 1, out);
  }
  return out;
}

}  // namespace kestrune
