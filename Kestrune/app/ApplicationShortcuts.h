#pragma once

// The application's own keyboard shortcuts while it is in front, decided from a key press:
// Ctrl-Q, Ctrl-W, Ctrl-F and Ctrl-1 … Ctrl-9 are the application's (consumed even when there is
// nothing to act on); every other key passes on to the menus and the focused control. Pure; any
// thread.

#include <optional>
#include <string>

#include "Kestrune/settings_window/SettingsSection.h"

namespace kestrune {

// A key press as the shortcuts read it. `command` is the primary modifier (Ctrl on this
// desktop), `control` the one beside it (the Meta or Super key).
struct ShortcutKeyPress {
  bool shift = false;
  bool control = false;
  bool option = false;
  bool command = false;
  // The characters the key gives without modifiers.
  std::string charactersIgnoringModifiers{};
};

enum class ApplicationShortcutAction {
  passOn,
  terminate,
  closeKeyWindow,
  focusSearchField,
  requestSection,
};

struct ApplicationShortcut {
  ApplicationShortcutAction action = ApplicationShortcutAction::passOn;
  // For requestSection: the section of the digit, none for 7 to 9 (consumed, nothing done).
  std::optional<SettingsSection> section{};
  bool consumed() const { return action != ApplicationShortcutAction::passOn; }
  friend bool operator==(const ApplicationShortcut&, const ApplicationShortcut&) = default;
};

ApplicationShortcut applicationShortcut(const ShortcutKeyPress& press);

// The section of the shortcut order a digit names, from 1; none for anything else.
std::optional<SettingsSection> settingsSectionForShortcut(std::string_view characters);

}  // namespace kestrune
