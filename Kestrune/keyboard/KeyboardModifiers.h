#pragma once

// The modifier vocabulary of keyboard shortcuts: the five modifiers that combine with a key,
// and the nine modifier keys that serve as a shortcut on their own. Plain values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

class TextLookup;

enum class KeyboardShortcutModifier { control, option, shift, command, function };

ModifierFlags flag(KeyboardShortcutModifier modifier);
std::string_view symbol(KeyboardShortcutModifier modifier);
// "shortcut.modifier." followed by the raw value.
std::string localizationKey(KeyboardShortcutModifier modifier);
std::string displayName(KeyboardShortcutModifier modifier, const TextLookup& texts);

enum class StandaloneKeyboardModifier {
  leftCommand,
  rightCommand,
  leftOption,
  rightOption,
  leftControl,
  rightControl,
  leftShift,
  rightShift,
  function,
};

std::uint16_t keyCode(StandaloneKeyboardModifier modifier);
ModifierFlags flag(StandaloneKeyboardModifier modifier);
// The side bit the system sets while the key is held; absent for the function key.
std::optional<ModifierFlags> deviceBit(StandaloneKeyboardModifier modifier);
std::string_view keyLabel(StandaloneKeyboardModifier modifier);
// The key code with its one flag and no side bit: the side is carried by the key code.
CustomKeyboardShortcut shortcut(StandaloneKeyboardModifier modifier);
// "shortcut.standalone_modifier." followed by the raw value.
std::string localizationKey(StandaloneKeyboardModifier modifier);
std::string displayName(StandaloneKeyboardModifier modifier, const TextLookup& texts);

// The modifier key that the shortcut denotes on its own: the first case whose key code equals
// the shortcut's and whose one flag equals its normalised flags exactly.
std::optional<StandaloneKeyboardModifier> matching(const CustomKeyboardShortcut& shortcut);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::KeyboardShortcutModifier> {
  using M = kestrune::KeyboardShortcutModifier;
  static constexpr std::array entries{
      std::pair{M::control, std::string_view("control")},
      std::pair{M::option, std::string_view("option")},
      std::pair{M::shift, std::string_view("shift")},
      std::pair{M::command, std::string_view("command")},
      std::pair{M::function, std::string_view("function")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::StandaloneKeyboardModifier> {
  using M = kestrune::StandaloneKeyboardModifier;
  static constexpr std::array entries{
      std::pair{M::leftCommand, std::string_view("left_command")},
      std::pair{M::rightCommand, std::string_view("right_command")},
      std::pair{M::leftOption, std::string_view("left_option")},
      std::pair{M::rightOption, std::string_view("right_option")},
      std::pair{M::leftControl, std::string_view("left_control")},
      std::pair{M::rightControl, std::string_view("right_control")},
      std::pair{M::leftShift, std::string_view("left_shift")},
      std::pair{M::rightShift, std::string_view("right_shift")},
      std::pair{M::function, std::string_view("function")},
  };
};
