#include "Platform/events/linux/EdgeInputSession.h"

#include <utility>

#include "Platform/events/InputEventMaking.h"
#include "Platform/events/linux/EvdevKeyCodes.h"

namespace lumaro::platform {

std::optional<InputEvent> EdgeInputSession::createKeyboardEvent(const EventSource*,
                                                                std::uint16_t keyCode,
                                                                bool keyDown) {
  return makeKeyboardEvent(keyCode, keyDown);
}

std::optional<InputEvent> EdgeInputSession::createMouseEvent(const EventSource*, std::uint32_t type,
                                                             ScreenPoint location,
                                                             std::int64_t button) {
  return makeMouseEvent(type, location, button);
}

std::optional<InputEvent> EdgeInputSession::createScrollWheelEvent(const EventSource*,
                                                                   ScrollUnit unit,
                                                                   std::int32_t vertical,
                                                                   std::int32_t horizontal) {
  return makeScrollWheelEvent(unit, vertical, horizontal);
}

std::optional<InputEvent> EdgeInputSession::createSystemDefinedEvent(std::uint64_t flags,
                                                                     SystemDefinedData data) {
  return makeSystemDefinedEvent(flags, data);
}

std::optional<InputEvent> EdgeInputSession::copyEvent(const InputEvent& event) {
  return event;
}

std::optional<KeyEventReading> EdgeInputSession::readKeyEvent(const InputEvent& event) {
  if (event.type != EventType::keyDown && event.type != EventType::keyUp) {
    return std::nullopt;
  }
  const auto keyCode = static_cast<std::uint16_t>(event.keyCode());
  const auto key = evdev::keyForVirtualKey(keyCode);
  std::string characters = key ? charactersOfKey(*key) : std::string();
  return KeyEventReading{keyCode, std::move(characters), event.flags};
}

}  // namespace lumaro::platform
