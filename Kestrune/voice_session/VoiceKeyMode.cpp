#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

std::uint16_t keyCode(VoiceKeyMode mode) {
  switch (mode) {
    case VoiceKeyMode::function:
      return 63;
    case VoiceKeyMode::leftCommand:
      return 55;
    case VoiceKeyMode::rightCommand:
      return 54;
    case VoiceKeyMode::leftOption:
      return 58;
    case VoiceKeyMode::rightOption:
      return 61;
  }
  return 63;
}

ModifierFlags pressedFlags(VoiceKeyMode mode) {
  switch (mode) {
    case VoiceKeyMode::function:
      return ModifierFlags::function;
    case VoiceKeyMode::leftCommand:
      return ModifierFlags::command | ModifierFlags::leftCommand;
    case VoiceKeyMode::rightCommand:
      return ModifierFlags::command | ModifierFlags::rightCommand;
    case VoiceKeyMode::leftOption:
      return ModifierFlags::option | ModifierFlags::leftOption;
    case VoiceKeyMode::rightOption:
      return ModifierFlags::option | ModifierFlags::rightOption;
  }
  return ModifierFlags::function;
}

std::string localizationKey(VoiceKeyMode mode) {
  return "connection.voice_key.mode." + std::string(lumaro::toRaw(mode));
}

}  // namespace kestrune
