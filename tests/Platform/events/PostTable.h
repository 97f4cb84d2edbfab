#pragma once

// The posts both Linux input sessions are checked with, each with what the X key sink prints for
// it and what /dev/uinput is written for it.

#include <string>
#include <vector>

#include "Platform/events/InputEventMaking.h"

namespace lumaro::platform::post_table {

struct PostCase {
  const char* name;
  std::vector<InputEvent> events;
  std::vector<std::string> sinkLines;
  std::vector<std::string> uinputEvents;
};

inline InputEvent withFlags(InputEvent event, std::uint64_t flags) {
  event.flags = flags;
  return event;
}

inline InputEvent flagsChanged(std::uint16_t keyCode, std::uint64_t flags) {
  InputEvent event = makeKeyboardEvent(keyCode, true);
  event.type = EventType::flagsChanged;
  event.flags = flags;
  return event;
}

inline InputEvent mediaKey(std::int64_t keyType, bool down) {
  return makeSystemDefinedEvent(0, {8, (keyType << 16) | (down ? 0xA00 : 0xB00), -1});
}

inline InputEvent at(InputEvent event, ScreenPoint point) {
  event.location = point;
  return event;
}

inline std::vector<PostCase> postCases() {
  constexpr std::uint64_t commandShift = 0x120000;
  return {
      {"a letter",
       {makeKeyboardEvent(0, true), makeKeyboardEvent(0, false)},
       {"key press 38 state 0x0", "key release 38 state 0x0"},
       {"KEY 30 1", "SYN", "KEY 30 0", "SYN"}},
      {"Return with command and shift",
       {withFlags(makeKeyboardEvent(36, true), commandShift),
        withFlags(makeKeyboardEvent(36, false), commandShift)},
       {"key press 50 state 0x0", "key press 133 state 0x1", "key press 36 state 0x41",
        "key release 133 state 0x41", "key release 50 state 0x1", "key press 50 state 0x0",
        "key press 133 state 0x1", "key release 36 state 0x41", "key release 133 state 0x41",
        "key release 50 state 0x1"},
       {"KEY 42 1", "SYN",      "KEY 125 1", "SYN",      "KEY 28 1", "SYN",       "KEY 125 0",
        "SYN",      "KEY 42 0", "SYN",       "KEY 42 1", "SYN",      "KEY 125 1", "SYN",
        "KEY 28 0", "SYN",      "KEY 125 0", "SYN",      "KEY 42 0", "SYN"}},
      {"right option down and up",
       {flagsChanged(61, 0x80040), flagsChanged(61, 0)},
       {"key press 108 state 0x0", "key release 108 state 0x8"},
       {"KEY 100 1", "SYN", "KEY 100 0", "SYN"}},
      {"media play",
       {mediaKey(16, true), mediaKey(16, false)},
       {"key press 172 state 0x0", "key release 172 state 0x0"},
       {"KEY 164 1", "SYN", "KEY 164 0", "SYN"}},
      {"three scroll lines",
       {at(makeScrollWheelEvent(ScrollUnit::line, 3, 0), {640, 400})},
       {"motion 640,400", "button press 4 at 640,400", "button release 4 at 640,400",
        "button press 4 at 640,400", "button release 4 at 640,400", "button press 4 at 640,400",
        "button release 4 at 640,400"},
       {"REL 8 3", "SYN"}},
      {"a click at a point",
       {makeMouseEvent(EventType::leftMouseDown, {100, 80}, 0),
        makeMouseEvent(EventType::leftMouseUp, {100, 80}, 0)},
       {"motion 100,80", "button press 1 at 100,80", "button release 1 at 100,80"},
       {"KEY 272 1", "SYN", "KEY 272 0", "SYN"}},
  };
}

}  // namespace lumaro::platform::post_table
