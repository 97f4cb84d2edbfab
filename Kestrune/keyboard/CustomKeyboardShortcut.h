#pragma once

// A user-recorded key combination: a platform virtual key code, the modifier flags and the
// label shown for the key. Plain value, copied freely; the display forms run on the main
// queue because they read the string tables.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

class TextLookup;

// A key-down event as the shortcut capture sees it.
struct KeyEvent {
  std::uint16_t keyCode = 0;
  std::string charactersIgnoringModifiers;
  ModifierFlags modifierFlags;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct CustomKeyboardShortcut {
  std::uint16_t keyCode = 0;
  // Stored as given: only withModifierFlags normalises; decoding keeps the value unchanged.
  std::uint64_t modifierFlagsRawValue = 0;
  std::string keyLabel;

  // The shortcut with the normal form of the flags for that key code.
  static CustomKeyboardShortcut withModifierFlags(std::uint16_t keyCode, ModifierFlags flags,
                                                  std::string keyLabel);

  // The label a shortcut captured from this event stores.
  static std::string keyLabelFor(const KeyEvent& event);

  // The normal form of the stored flags for the key code.
  ModifierFlags modifierFlags() const;
  // The flags the keyboard output posts with; equal to the normal form.
  std::uint64_t cgEventFlags() const;
  // Delete or an arrow key with no modifier (an arrow's own function flag does not count).
  bool isRepeatableNavigationKey() const;

  // Compact form: side words, modifier symbols, "fn " and the localised key label.
  std::string displayName(const TextLookup& texts) const;
  // Symbol form: as the compact form with the key's symbol.
  std::string visualDisplayName(const TextLookup& texts) const;
  // Spelled-out form: modifier words and the key name joined by " + ".
  std::string detailedDisplayName(const TextLookup& texts) const;

  friend bool operator==(const CustomKeyboardShortcut&, const CustomKeyboardShortcut&) = default;
};

// JSON text, coded in KeyboardJson.cpp.
lumaro::json::EncodeResult encodeJson(const CustomKeyboardShortcut& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<CustomKeyboardShortcut> decodeJson(
    std::string_view text, lumaro::json::As<CustomKeyboardShortcut>);

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::CustomKeyboardShortcut> {
  static constexpr auto fields = std::make_tuple(
      field("keyCode", &kestrune::CustomKeyboardShortcut::keyCode),
      field("modifierFlagsRawValue", &kestrune::CustomKeyboardShortcut::modifierFlagsRawValue),
      field("keyLabel", &kestrune::CustomKeyboardShortcut::keyLabel));
};
