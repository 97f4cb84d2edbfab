#pragma once

// What the Linux input sessions (X11's and /dev/uinput's) share above the way each writes its
// edges: events are made as the system makes them (InputEventMaking.h), copied whole, and a key
// event reads as its virtual key with what its input-layer key types on the session's keymap.
// Any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/events/InputSession.h"

namespace lumaro::platform {

class EdgeInputSession : public InputSession {
 public:
  std::optional<InputEvent> createKeyboardEvent(const EventSource* source, std::uint16_t keyCode,
                                                bool keyDown) final;
  std::optional<InputEvent> createMouseEvent(const EventSource* source, std::uint32_t type,
                                             ScreenPoint location, std::int64_t button) final;
  std::optional<InputEvent> createScrollWheelEvent(const EventSource* source, ScrollUnit unit,
                                                   std::int32_t vertical,
                                                   std::int32_t horizontal) final;
  std::optional<InputEvent> createSystemDefinedEvent(std::uint64_t flags,
                                                     SystemDefinedData data) final;
  std::optional<InputEvent> copyEvent(const InputEvent& event) final;
  // None for an event that is no key down or up; empty characters for a key the table or the
  // keymap lacks.
  std::optional<KeyEventReading> readKeyEvent(const InputEvent& event) final;

 protected:
  // What the input-layer key types at the first level of the keymap's current layout; empty
  // where the keymap has no such key.
  virtual std::string charactersOfKey(std::uint16_t key) const = 0;
};

}  // namespace lumaro::platform
