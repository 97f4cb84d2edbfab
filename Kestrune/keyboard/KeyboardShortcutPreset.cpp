#include "Kestrune/keyboard/KeyboardShortcutPreset.h"

#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

CustomKeyboardShortcut shortcut(KeyboardShortcutPreset preset) {
  using P = KeyboardShortcutPreset;
  constexpr std::uint64_t command = ModifierFlags::command.rawValue;
  constexpr std::uint64_t shiftCommand = (ModifierFlags::shift | ModifierFlags::command).rawValue;
  switch (preset) {
    case P::copy:
      return {8, command, "C"};
    case P::paste:
      return {9, command, "V"};
    case P::cut:
      return {7, command, "X"};
    case P::undo:
      return {6, command, "Z"};
    case P::redo:
      return {6, shiftCommand, "Z"};
    case P::selectAll:
      return {0, command, "A"};
    case P::save:
      return {1, command, "S"};
    case P::find:
      return {3, command, "F"};
    case P::appSwitcher:
      return {48, command, "Tab"};
    case P::spotlight:
      return {49, command, "Space"};
    case P::closeWindow:
      return {13, command, "W"};
    case P::quitApplication:
      return {12, command, "Q"};
    case P::lockScreen:
      return {12, (ModifierFlags::control | ModifierFlags::command).rawValue, "Q"};
    case P::captureArea:
      return {21, shiftCommand, "4"};
    case P::forceQuit:
      return {53, (ModifierFlags::option | ModifierFlags::command).rawValue, "Esc"};
  }
  return {8, command, "C"};
}

}  // namespace kestrune
