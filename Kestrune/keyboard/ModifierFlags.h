#pragma once

// The modifier flags of a key event, in the platform's own bit values: the five
// device-independent modifiers and the side bits that tell the left key from the right one.
// The same values serve as the flags of posted key events.

#include <cstdint>

namespace kestrune {

struct ModifierFlags {
  std::uint64_t rawValue = 0;

  static const ModifierFlags shift;
  static const ModifierFlags control;
  static const ModifierFlags option;
  static const ModifierFlags command;
  static const ModifierFlags function;

  static const ModifierFlags leftControl;
  static const ModifierFlags leftShift;
  static const ModifierFlags rightShift;
  static const ModifierFlags leftCommand;
  static const ModifierFlags rightCommand;
  static const ModifierFlags leftOption;
  static const ModifierFlags rightOption;
  static const ModifierFlags rightControl;

  // Bits a shortcut never keeps; named so that tests and captures can speak of them.
  static const ModifierFlags capsLock;
  static const ModifierFlags numericPad;
  static const ModifierFlags help;

  constexpr bool contains(ModifierFlags other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  constexpr bool isEmpty() const { return rawValue == 0; }

  friend constexpr ModifierFlags operator|(ModifierFlags a, ModifierFlags b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr ModifierFlags operator&(ModifierFlags a, ModifierFlags b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr bool operator==(ModifierFlags, ModifierFlags) = default;
};

inline constexpr ModifierFlags ModifierFlags::shift{0x20000};
inline constexpr ModifierFlags ModifierFlags::control{0x40000};
inline constexpr ModifierFlags ModifierFlags::option{0x80000};
inline constexpr ModifierFlags ModifierFlags::command{0x100000};
inline constexpr ModifierFlags ModifierFlags::function{0x800000};
inline constexpr ModifierFlags ModifierFlags::leftControl{0x1};
inline constexpr ModifierFlags ModifierFlags::leftShift{0x2};
inline constexpr ModifierFlags ModifierFlags::rightShift{0x4};
inline constexpr ModifierFlags ModifierFlags::leftCommand{0x8};
inline constexpr ModifierFlags ModifierFlags::rightCommand{0x10};
inline constexpr ModifierFlags ModifierFlags::leftOption{0x20};
inline constexpr ModifierFlags ModifierFlags::rightOption{0x40};
inline constexpr ModifierFlags ModifierFlags::rightControl{0x2000};
inline constexpr ModifierFlags ModifierFlags::capsLock{0x10000};
inline constexpr ModifierFlags ModifierFlags::numericPad{0x200000};
inline constexpr ModifierFlags ModifierFlags::help{0x400000};

constexpr bool isArrowKey(std::uint16_t keyCode) {
  return keyCode >= 123 && keyCode <= 126;
}

// What the arrow keys' events carry on their own: the numeric pad and Fn flags.
inline constexpr ModifierFlags kArrowKeyFlags = ModifierFlags::numericPad | ModifierFlags::function;
static_assert(kArrowKeyFlags.rawValue == 0xA00000);

// The one form in which a shortcut keeps its flags: the five modifiers, the side bits of the
// modifiers that are held, and no function flag on the arrow keys, which carry it on their own.
constexpr ModifierFlags normalizedModifierFlags(ModifierFlags flags, std::uint16_t keyCode) {
  ModifierFlags kept = ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option |
                       ModifierFlags::command | ModifierFlags::function;
  if (flags.contains(ModifierFlags::control)) {
    kept = kept | ModifierFlags::leftControl | ModifierFlags::rightControl;
  }
  if (flags.contains(ModifierFlags::option)) {
    kept = kept | ModifierFlags::leftOption | ModifierFlags::rightOption;
  }
  if (flags.contains(ModifierFlags::shift)) {
    kept = kept | ModifierFlags::leftShift | ModifierFlags::rightShift;
  }
  if (flags.contains(ModifierFlags::command)) {
    kept = kept | ModifierFlags::leftCommand | ModifierFlags::rightCommand;
  }
  ModifierFlags normal = flags & kept;
  if (isArrowKey(keyCode)) {
    normal.rawValue &= ~ModifierFlags::function.rawValue;
  }
  return normal;
}

}  // namespace kestrune
