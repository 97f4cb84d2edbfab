#include "Kestrune/keyboard/CustomKeyboardShortcut.h"

#include "Platform/text/TextServices.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

namespace {

using Label = std::pair<std::uint16_t, std::string_view>;

std::optional<std::string_view> find(std::span<const Label> labels, std::uint16_t keyCode) {
  for (const auto& [code, label] : labels) {
    if (code == keyCode) {
      return label;
    }
  }
  return std::nullopt;
}

// Keys whose localised label comes from the string tables.
constexpr Label kLocalizedKeys[] = {
    {36, "keyboard.key.return"},     {48, "keyboard.key.tab"},      {49, "keyboard.key.space"},
    {71, "keyboard.key.clear"},      {76, "keyboard.key.enter"},    {114, "keyboard.key.help"},
    {115, "keyboard.key.home"},      {116, "keyboard.key.page_up"}, {119, "keyboard.key.end"},
    {121, "keyboard.key.page_down"},
};

constexpr Label kDetailedKeys[] = {
    {36, "keyboard.key.return"}, {48, "keyboard.key.tab"},    {49, "keyboard.key.space"},
    {51, "keyboard.key.delete"}, {53, "keyboard.key.escape"}, {76, "keyboard.key.enter"},
    {123, "keyboard.key.left"},  {124, "keyboard.key.right"}, {125, "keyboard.key.down"},
    {126, "keyboard.key.up"},
};

constexpr Label kSymbolKeys[] = {
    {36, "⏎"},          {48, "⇥"},     {49, "␠"},        {51, "⌫"},  {53, "⎋"},
    {76, "⌤"},          {115, "Home"}, {116, "Page Up"}, {117, "⌦"}, {119, "End"},
    {121, "Page Down"}, {123, "←"},    {124, "→"},       {125, "↓"}, {126, "↑"},
};

constexpr Label kCapturedKeys[] = {
    {36, "Return"}, {48, "Tab"},        {49, "Space"},    {51, "⌫"},    {53, "Esc"},  {64, "F17"},
    {71, "Clear"},  {76, "Enter"},      {79, "F18"},      {80, "F19"},  {90, "F20"},  {96, "F5"},
    {97, "F6"},     {98, "F7"},         {99, "F3"},       {100, "F8"},  {101, "F9"},  {103, "F11"},
    {105, "F13"},   {106, "F16"},       {107, "F14"},     {109, "F10"}, {111, "F12"}, {113, "F15"},
    {114, "Help"},  {115, "Home"},      {116, "Page Up"}, {117, "⌦"},   {118, "F4"},  {119, "End"},
    {120, "F2"},    {121, "Page Down"}, {122, "F1"},      {123, "←"},   {124, "→"},   {125, "↓"},
    {126, "↑"},
};

// The four modifiers that precede a key, in display order, with their side bits.
struct SidedModifier {
  KeyboardShortcutModifier modifier;
  ModifierFlags left;
  ModifierFlags right;
};

constexpr std::array<SidedModifier, 4> kSidedModifiers{{
    {KeyboardShortcutModifier::control, ModifierFlags::leftControl, ModifierFlags::rightControl},
    {KeyboardShortcutModifier::option, ModifierFlags::leftOption, ModifierFlags::rightOption},
    {KeyboardShortcutModifier::shift, ModifierFlags::leftShift, ModifierFlags::rightShift},
    {KeyboardShortcutModifier::command, ModifierFlags::leftCommand, ModifierFlags::rightCommand},
}};

// Substitutes the argument for the first "%@" of a format text from the string tables.
std::string formatted(std::string format, std::string_view argument) {
  if (auto at = format.find("%@"); at != std::string::npos) {
    format.replace(at, 2, argument);
  }
  return format;
}

bool namesKeyCode(std::string_view label, std::string_view chinesePrefix) {
  return label.starts_with("Key Code ") || label.starts_with(chinesePrefix);
}

std::string keyCodeText(const CustomKeyboardShortcut& shortcut, const TextLookup& texts) {
  return formatted(texts.text("keyboard.key_code"), std::to_string(shortcut.keyCode));
}

std::string localizedKeyLabel(const CustomKeyboardShortcut& shortcut, const TextLookup& texts) {
  if (auto key = find(kLocalizedKeys, shortcut.keyCode)) {
    return texts.text(*key);
  }
  if (namesKeyCode(shortcut.keyLabel, "键码 ")) {
    return keyCodeText(shortcut, texts);
  }
  return shortcut.keyLabel;
}

std::string detailedKeyLabel(const CustomKeyboardShortcut& shortcut, const TextLookup& texts) {
  if (auto key = find(kDetailedKeys, shortcut.keyCode)) {
    return texts.text(*key);
  }
  return localizedKeyLabel(shortcut, texts);
}

std::string symbolKeyLabel(const CustomKeyboardShortcut& shortcut, const TextLookup& texts) {
  if (auto label = find(kSymbolKeys, shortcut.keyCode)) {
    return std::string(*label);
  }
  const std::string_view label =
      lumaro::platform::text::trimmingWhitespaceAndNewlines(shortcut.keyLabel);
  if (label.empty() || namesKeyCode(label, "键码")) {
    return keyCodeText(shortcut, texts);
  }
  return std::string(label);
}

std::string sideWord(ModifierFlags flags, const SidedModifier& sided, const TextLookup& texts) {
  if (flags.contains(sided.right)) {
    return texts.text("keyboard.modifier.right");
  }
  if (flags.contains(sided.left)) {
    return texts.text("keyboard.modifier.left");
  }
  return {};
}

// Side words and symbols of the held modifiers, then "fn " when the function flag is kept.
std::string symbolPrefix(ModifierFlags flags, const TextLookup& texts) {
  std::string text;
  for (const SidedModifier& sided : kSidedModifiers) {
    if (flags.contains(flag(sided.modifier))) {
      text += sideWord(flags, sided, texts);
      text += symbol(sided.modifier);
    }
  }
  if (flags.contains(ModifierFlags::function)) {
    text += "fn ";
  }
  return text;
}

std::string_view standaloneSymbol(StandaloneKeyboardModifier modifier) {
  using M = StandaloneKeyboardModifier;
  switch (modifier) {
    case M::leftCommand:
    case M::rightCommand:
      return "⌘";
    case M::leftOption:
    case M::rightOption:
      return "⌥";
    case M::leftControl:
    case M::rightControl:
      return "⌃";
    case M::leftShift:
    case M::rightShift:
      return "⇧";
    case M::function:
      return "fn";
  }
  return "fn";
}

}  // namespace

CustomKeyboardShortcut CustomKeyboardShortcut::withModifierFlags(std::uint16_t keyCode,
                                                                 ModifierFlags flags,
                                                                 std::string keyLabel) {
  return CustomKeyboardShortcut{keyCode, normalizedModifierFlags(flags, keyCode).rawValue,
                                std::move(keyLabel)};
}

std::string CustomKeyboardShortcut::keyLabelFor(const KeyEvent& event) {
  if (auto label = find(kCapturedKeys, event.keyCode)) {
    return std::string(*label);
  }
  std::string characters = lumaro::platform::text::uppercased(event.charactersIgnoringModifiers);
  if (!characters.empty()) {
    return characters;
  }
  return "Key Code " + std::to_string(event.keyCode);
}

ModifierFlags CustomKeyboardShortcut::modifierFlags() const {
  return normalizedModifierFlags(ModifierFlags{modifierFlagsRawValue}, keyCode);
}

std::uint64_t CustomKeyboardShortcut::cgEventFlags() const {
  return modifierFlags().rawValue;
}

bool CustomKeyboardShortcut::isRepeatableNavigationKey() const {
  return modifierFlags().isEmpty() && (keyCode == 51 || isArrowKey(keyCode));
}

std::string CustomKeyboardShortcut::displayName(const TextLookup& texts) const {
  if (auto modifier = matching(*this)) {
    return kestrune::displayName(*modifier, texts);
  }
  return symbolPrefix(modifierFlags(), texts) + localizedKeyLabel(*this, texts);
}

std::string CustomKeyboardShortcut::visualDisplayName(const TextLookup& texts) const {
  if (auto modifier = matching(*this)) {
    return std::string(standaloneSymbol(*modifier));
  }
  return symbolPrefix(modifierFlags(), texts) + symbolKeyLabel(*this, texts);
}

std::string CustomKeyboardShortcut::detailedDisplayName(const TextLookup& texts) const {
  if (auto modifier = matching(*this)) {
    return kestrune::displayName(*modifier, texts);
  }
  const ModifierFlags flags = modifierFlags();
  std::vector<std::string> parts;
  for (const SidedModifier& sided : kSidedModifiers) {
    if (flags.contains(flag(sided.modifier))) {
      std::string side = sideWord(flags, sided, texts);
      std::string name = kestrune::displayName(sided.modifier, texts);
      parts.push_back(side.empty() ? name : side + " " + name);
    }
  }
  if (flags.contains(ModifierFlags::function)) {
    parts.push_back(kestrune::displayName(KeyboardShortcutModifier::function, texts));
  }
  parts.push_back(detailedKeyLabel(*this, texts));
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      text += " + ";
    }
    text += parts[i];
  }
  return text;
}

}  // namespace kestrune
