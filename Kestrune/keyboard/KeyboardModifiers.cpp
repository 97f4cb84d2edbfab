#include "Kestrune/keyboard/KeyboardModifiers.h"

#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

namespace {

struct StandaloneKey {
  std::uint16_t keyCode;
  ModifierFlags flag;
  std::optional<ModifierFlags> deviceBit;
  std::string_view keyLabel;
};

StandaloneKey standaloneKey(StandaloneKeyboardModifier modifier) {
  using M = StandaloneKeyboardModifier;
  switch (modifier) {
    case M::leftCommand:
      return {55, ModifierFlags::command, ModifierFlags::leftCommand, "Left Command"};
    case M::rightCommand:
      return {54, ModifierFlags::command, ModifierFlags::rightCommand, "Right Command"};
    case M::leftOption:
      return {58, ModifierFlags::option, ModifierFlags::leftOption, "Left Option"};
    case M::rightOption:
      return {61, ModifierFlags::option, ModifierFlags::rightOption, "Right Option"};
    case M::leftControl:
      return {59, ModifierFlags::control, ModifierFlags::leftControl, "Left Control"};
    case M::rightControl:
      return {62, ModifierFlags::control, ModifierFlags::rightControl, "Right Control"};
    case M::leftShift:
      return {56, ModifierFlags::shift, ModifierFlags::leftShift, "Left Shift"};
    case M::rightShift:
      return {60, ModifierFlags::shift, ModifierFlags::rightShift, "Right Shift"};
    case M::function:
      return {63, ModifierFlags::function, std::nullopt, "Fn"};
  }
  return {63, ModifierFlags::function, std::nullopt, "Fn"};
}

}  // namespace

ModifierFlags flag(KeyboardShortcutModifier modifier) {
  switch (modifier) {
    case KeyboardShortcutModifier::control:
      return ModifierFlags::control;
    case KeyboardShortcutModifier::option:
      return ModifierFlags::option;
    case KeyboardShortcutModifier::shift:
      return ModifierFlags::shift;
    case KeyboardShortcutModifier::command:
      return ModifierFlags::command;
    case KeyboardShortcutModifier::function:
      return ModifierFlags::function;
  }
  return ModifierFlags::function;
}

std::string_view symbol(KeyboardShortcutModifier modifier) {
  switch (modifier) {
    case KeyboardShortcutModifier::control:
      return "⌃";
    case KeyboardShortcutModifier::option:
      return "⌥";
    case KeyboardShortcutModifier::shift:
      return "⇧";
    case KeyboardShortcutModifier::command:
      return "⌘";
    case KeyboardShortcutModifier::function:
      return "fn";
  }
  return "fn";
}

std::string localizationKey(KeyboardShortcutModifier modifier) {
  return "shortcut.modifier." + std::string(lumaro::toRaw(modifier));
}

std::string displayName(KeyboardShortcutModifier modifier, const TextLookup& texts) {
  return texts.text(localizationKey(modifier));
}

std::uint16_t keyCode(StandaloneKeyboardModifier modifier) {
  return standaloneKey(modifier).keyCode;
}

ModifierFlags flag(StandaloneKeyboardModifier modifier) {
  return standaloneKey(modifier).flag;
}

std::optional<ModifierFlags> deviceBit(StandaloneKeyboardModifier modifier) {
  return standaloneKey(modifier).deviceBit;
}

std::string_view keyLabel(StandaloneKeyboardModifier modifier) {
  return standaloneKey(modifier).keyLabel;
}

CustomKeyboardShortcut shortcut(StandaloneKeyboardModifier modifier) {
  const StandaloneKey key = standaloneKey(modifier);
  return CustomKeyboardShortcut{key.keyCode, key.flag.rawValue, std::string(key.keyLabel)};
}

std::string localizationKey(StandaloneKeyboardModifier modifier) {
  return "shortcut.standalone_modifier." + std::string(lumaro::toRaw(modifier));
}

std::string displayName(StandaloneKeyboardModifier modifier, const TextLookup& texts) {
  return texts.text(localizationKey(modifier));
}

std::optional<StandaloneKeyboardModifier> matching(const CustomKeyboardShortcut& shortcut) {
  const ModifierFlags flags = shortcut.modifierFlags();
  for (StandaloneKeyboardModifier modifier : lumaro::allCases<StandaloneKeyboardModifier>()) {
    const StandaloneKey key = standaloneKey(modifier);
    if (key.keyCode == shortcut.keyCode && key.flag == flags) {
      return modifier;
    }
  }
  return std::nullopt;
}

}  // namespace kestrune
