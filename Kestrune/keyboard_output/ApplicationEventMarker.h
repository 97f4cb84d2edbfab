#pragma once

// The mark of the application's own synthetic input: every key, flags-changed, media-key,
// mouse-click and line-scroll event the application posts carries it in the event source's
// user-data field, and every event tap of the application lets events that carry it pass.

#include <cstdint>

#include "Platform/events/InputEvent.h"

namespace kestrune {

// "LUMAROKB" in ASCII.
inline constexpr std::int64_t kApplicationEventMarker = 0x4C554D41524F4B42;

inline void markAsApplicationEvent(lumaro::platform::InputEvent& event) {
  event.setIntegerValue(lumaro::platform::EventField::sourceUserData, kApplicationEventMarker);
}

inline bool isApplicationEvent(const lumaro::platform::InputEvent& event) {
  return event.integerValue(lumaro::platform::EventField::sourceUserData) ==
         kApplicationEventMarker;
}

}  // namespace kestrune
