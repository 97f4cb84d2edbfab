#pragma once

// The fixed output of the button actions that post keys: the actions posted as one key press,
// the actions posted as held modifiers around one key tap, and the media keys. Plain data; any
// thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/remote_buttons/ButtonAction.h"

namespace kestrune {

// One key down and key up, both with the flags.
struct KeyActionRow {
  ButtonAction action;
  std::uint16_t keyCode = 0;
  ModifierFlags flags;
};

// A modifier key of a chord and the flag it adds while held.
struct ChordModifierKey {
  std::uint16_t keyCode = 0;
  ModifierFlags flag;
};

// The modifiers go down in order, the key is tapped with the key flags, and the modifiers come
// up in reverse order.
struct ChordRow {
  ButtonAction action;
  std::span<const ChordModifierKey> modifiers;
  std::uint16_t keyCode = 0;
  ModifierFlags keyFlags;
};

// A media key, posted as a system-defined key down and key up of the key type.
struct MediaKeyRow {
  ButtonAction action;
  std::int32_t keyType = 0;
};

std::span<const KeyActionRow> keyActionRows();
std::span<const ChordRow> chordRows();
std::span<const MediaKeyRow> mediaKeyRows();

std::optional<KeyActionRow> keyActionRow(ButtonAction action);
std::optional<ChordRow> chordRow(ButtonAction action);
std::optional<MediaKeyRow> mediaKeyRow(ButtonAction action);

// The name media key lines use for the key type ("play_pause", "next_track",
// "previous_track"); none for the key types that are posted without a line.
std::optional<std::string_view> loggedMediaKeyName(std::int32_t keyType);

}  // namespace kestrune
