#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"

#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Platform/events/InputSession.h"

#include <optional>

namespace kestrune {

namespace {

using lumaro::platform::EventSourceState;
using lumaro::platform::EventTapLocation;

}  // namespace

bool postKeyPress(lumaro::platform::InputSession& events, std::uint16_t keyCode,
                  std::uint64_t flags) {
  const auto source = events.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return false;
  }
  auto down = events.createKeyboardEvent(&*source, keyCode, true);
  auto up = events.createKeyboardEvent(&*source, keyCode, false);
  if (!down || !up) {
    return false;
  }
  for (auto* event : {&*down, &*up}) {
    event->flags = flags;
    markAsApplicationEvent(*event);
  }
  const bool downPosted = events.post(EventTapLocation::hid, *down);
  const bool upPosted = events.post(EventTapLocation::hid, *up);
  return downPosted && upPosted;
}

bool postKeyState(lumaro::platform::InputSession& events, std::uint16_t keyCode, bool keyDown,
                  std::uint64_t flags) {
  return postHeldKeyState(events, keyCode, keyDown, flags, false);
}

bool postHeldKeyState(lumaro::platform::InputSession& events, std::uint16_t keyCode, bool keyDown,
                      std::uint64_t flags, bool autorepeat) {
  const auto source = events.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return false;
  }
  auto event = events.createKeyboardEvent(&*source, keyCode, keyDown);
  if (!event) {
    return false;
  }
  event->flags = flags;
  if (autorepeat) {
    event->setIntegerValue(lumaro::platform::EventField::keyboardAutorepeat, 1);
  }
  markAsApplicationEvent(*event);
  return events.post(EventTapLocation::hid, *event);
}

namespace {

// Makes and posts one flags-changed edge; none when the source or the event cannot be made,
// else whether the post succeeded.
std::optional<bool> postFlagsChangedKeyState(lumaro::platform::InputSession& events,
                                             std::uint16_t keyCode, bool keyDown,
                                             std::uint64_t flags) {
  const auto source = events.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return std::nullopt;
  }
  auto event = events.createKeyboardEvent(&*source, keyCode, keyDown);
  if (!event) {
    return std::nullopt;
  }
  event->type = lumaro::platform::EventType::flagsChanged;
  event->flags = flags;
  markAsApplicationEvent(*event);
  return events.post(EventTapLocation::hid, *event);
}

}  // namespace

bool postModifierKeyState(lumaro::platform::InputSession& events, std::uint16_t keyCode,
                          bool keyDown, std::uint64_t flags) {
  return postFlagsChangedKeyState(events, keyCode, keyDown, flags).value_or(false);
}

bool postFunctionKeyState(lumaro::platform::InputSession& events, bool pressed) {
  constexpr std::uint16_t kFunctionKeyCode = 63;
  constexpr std::uint64_t kSecondaryFunctionFlag = 0x800000;
  return postModifierKeyState(events, kFunctionKeyCode, pressed,
                              pressed ? kSecondaryFunctionFlag : 0);
}

bool postModifierKeyRelease(lumaro::platform::InputSession& events, std::uint16_t keyCode) {
  return postFlagsChangedKeyState(events, keyCode, false, 0).has_value();
}

}  // namespace kestrune
