#pragma once

// Posted key events written as short words, and the operation identifier the keyboard output's
// tests hand their sequences.

#include <cstdio>
#include <string>

#include "Platform/events/InputEvent.h"

namespace kestrune::test {

inline constexpr const char* kSequenceOperationID = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";

// "key_down 8 0x100008", "flags_changed 55 0", "key_up 126 0xa00000 autorepeat".
inline std::string describePostedKey(const lumaro::platform::InputEvent& event) {
  using lumaro::platform::EventType;
  const char* kind = event.type == EventType::keyDown        ? "key_down"
                     : event.type == EventType::keyUp        ? "key_up"
                     : event.type == EventType::flagsChanged ? "flags_changed"
                                                             : "other";
  char flags[32];
  std::snprintf(flags, sizeof flags, "%#llx", static_cast<unsigned long long>(event.flags));
  std::string text = std::string(kind) + " " + std::to_string(event.keyCode()) + " " + flags;
  if (event.integerValue(lumaro::platform::EventField::keyboardAutorepeat) == 1) {
    text += " autorepeat";
  }
  return text;
}

}  // namespace kestrune::test
