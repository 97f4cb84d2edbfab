#pragma once

// The voice key: the key the user's voice-input tool listens to, which the system presses for
// the user while a remote streams voice. Stored, coded and logged as its raw value; the first
// case, Fn, is the default wherever nothing names a key. Plain value; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

enum class VoiceKeyMode {
  function,
  leftCommand,
  rightCommand,
  leftOption,
  rightOption,
};

// The virtual key code of the mode's key, posted as a flags-changed event.
std::uint16_t keyCode(VoiceKeyMode mode);
// The flags of the pressed key: the modifier's own flag and, for Command and Option, the device
// bit of the key's side. The released key is posted with the same key code and no flags.
ModifierFlags pressedFlags(VoiceKeyMode mode);
// "connection.voice_key.mode." followed by the raw value.
std::string localizationKey(VoiceKeyMode mode);

}  // namespace kestrune

// In the order the voice-key picker lists them; making a mode from text matches exactly.
template <>
struct lumaro::EnumTable<kestrune::VoiceKeyMode> {
  using M = kestrune::VoiceKeyMode;
  static constexpr std::array entries{
      std::pair{M::function, std::string_view("fn")},
      std::pair{M::leftCommand, std::string_view("left_command")},
      std::pair{M::rightCommand, std::string_view("right_command")},
      std::pair{M::leftOption, std::string_view("left_option")},
      std::pair{M::rightOption, std::string_view("right_option")},
  };
};
