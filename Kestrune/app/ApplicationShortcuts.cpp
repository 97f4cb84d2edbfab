#include "Kestrune/app/ApplicationShortcuts.h"

#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

std::optional<SettingsSection> settingsSectionForShortcut(std::string_view characters) {
  if (characters.empty() || characters.front() < '0' || characters.front() > '9') {
    return std::nullopt;
  }
  const auto position = static_cast<std::size_t>(characters.front() - '0');
  const auto order = SettingsPageBehavior::sidebarShortcutOrder();
  if (position < 1 || position > order.size()) {
    return std::nullopt;
  }
  return order[position - 1];
}

ApplicationShortcut applicationShortcut(const ShortcutKeyPress& press) {
  using A = ApplicationShortcutAction;
  if (!press.command || press.shift || press.control || press.option ||
      press.charactersIgnoringModifiers.empty()) {
    return {};
  }
  const std::string characters =
      lumaro::platform::text::lowercased(press.charactersIgnoringModifiers);
  if (characters == "q") {
    return {.action = A::terminate};
  }
  if (characters == "w") {
    return {.action = A::closeKeyWindow};
  }
  if (characters == "f") {
    return {.action = A::focusSearchField};
  }
  if (characters.size() == 1 && characters[0] >= '1' && characters[0] <= '9') {
    return {.action = A::requestSection, .section = settingsSectionForShortcut(characters)};
  }
  return {};
}

}  // namespace kestrune
