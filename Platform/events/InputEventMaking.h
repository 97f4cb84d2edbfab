#pragma once

// The events that every input session makes the same way, before anything is posted: a key, a
// mouse event, a scroll-wheel event and a system-defined event, with the system's types and
// fields. Pure; any thread.

#include <cstdint>

#include "Platform/events/InputEvent.h"
#include "Platform/events/InputSession.h"

namespace lumaro::platform {

inline InputEvent makeKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
  InputEvent event;
  event.type = keyDown ? EventType::keyDown : EventType::keyUp;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  return event;
}

inline InputEvent makeMouseEvent(std::uint32_t type, ScreenPoint location, std::int64_t button) {
  InputEvent event;
  event.type = type;
  event.location = location;
  event.setIntegerValue(EventField::mouseButtonNumber, button);
  return event;
}

// Pixel deltas are marked continuous, as the system marks them.
inline InputEvent makeScrollWheelEvent(ScrollUnit unit, std::int32_t vertical,
                                       std::int32_t horizontal) {
  InputEvent event;
  event.type = EventType::scrollWheel;
  event.setIntegerValue(EventField::scrollWheelDeltaAxis1, vertical);
  event.setIntegerValue(EventField::scrollWheelDeltaAxis2, horizontal);
  if (unit == ScrollUnit::pixel) {
    event.setIntegerValue(EventField::scrollWheelEventIsContinuous, 1);
  }
  return event;
}

inline InputEvent makeSystemDefinedEvent(std::uint64_t flags, SystemDefinedData data) {
  InputEvent event;
  event.type = EventType::systemDefined;
  event.flags = flags;
  event.systemDefined = data;
  return event;
}

}  // namespace lumaro::platform
