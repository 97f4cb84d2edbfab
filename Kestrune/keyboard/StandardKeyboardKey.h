#pragma once

// The keys of the on-screen keyboard of the shortcut picker, laid out in four fixed layouts
// of rows, each row from left to right. Plain values.

#include <cstdint>
#include <string>
#include <vector>

#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

struct StandardKeyboardKey {
  std::string id;  // unique across all layouts
  std::uint16_t keyCode = 0;
  std::string keyLabel;
  double widthUnits = 1.0;  // relative to a standard key

  using Rows = std::vector<std::vector<StandardKeyboardKey>>;
  static const Rows& mainRows();
  static const Rows& navigationRows();
  static const Rows& extendedFunctionRows();
  static const Rows& numberPadRows();

  // A symbol for Return, Tab, Space, Delete, Escape, keypad Enter and forward Delete;
  // otherwise the key label.
  std::string visualLabel() const;
  // The shortcut of this key with the given flags, normalised; it stores the key label.
  CustomKeyboardShortcut shortcut(ModifierFlags modifierFlags) const;

  friend bool operator==(const StandardKeyboardKey&, const StandardKeyboardKey&) = default;
};

}  // namespace kestrune
