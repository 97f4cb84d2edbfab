#pragma once

// One input event as the system's event services see it: a key, a modifier change, a
// system-defined (media key) event, a mouse click or a scroll-wheel step. Types, integer field
// numbers and flag bits are the system's own numbering, so that what the keyboard output
// posts and what an event tap reads are spelled the same way in every backend.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace lumaro::platform {

// Event types.
struct EventType {
  static constexpr std::uint32_t leftMouseDown = 1;
  static constexpr std::uint32_t leftMouseUp = 2;
  static constexpr std::uint32_t rightMouseDown = 3;
  static constexpr std::uint32_t rightMouseUp = 4;
  static constexpr std::uint32_t mouseMoved = 5;
  static constexpr std::uint32_t keyDown = 10;
  static constexpr std::uint32_t keyUp = 11;
  static constexpr std::uint32_t flagsChanged = 12;
  static constexpr std::uint32_t systemDefined = 14;
  static constexpr std::uint32_t scrollWheel = 22;
  static constexpr std::uint32_t otherMouseDown = 25;
  static constexpr std::uint32_t otherMouseUp = 26;
  // Not events: what a tap's callback is told when the system switched the tap off.
  static constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
  static constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
};

// Integer fields.
struct EventField {
  static constexpr std::uint32_t mouseButtonNumber = 3;
  static constexpr std::uint32_t keyboardAutorepeat = 8;
  static constexpr std::uint32_t keyboardKeycode = 9;
  static constexpr std::uint32_t scrollWheelDeltaAxis1 = 11;
  static constexpr std::uint32_t scrollWheelDeltaAxis2 = 12;
  // Non-zero on a scroll-wheel event whose deltas are pixels rather than lines.
  static constexpr std::uint32_t scrollWheelEventIsContinuous = 88;
  static constexpr std::uint32_t sourceUserData = 42;
};

// The bit of a type in a tap's event mask.
constexpr std::uint64_t eventMaskBit(std::uint32_t type) {
  return type < 64 ? std::uint64_t{1} << type : 0;
}

struct ScreenPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The payload of a system-defined event: media keys have subtype 8 and carry the key type in
// bits 16-31 of data1 and the edge in bits 8-15 (0x0A down, 0x0B up).
struct SystemDefinedData {
  std::int16_t subtype = 0;
  std::int64_t data1 = 0;
  std::int64_t data2 = -1;
  friend bool operator==(const SystemDefinedData&, const SystemDefinedData&) = default;
};

struct InputEvent {
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  // Nanoseconds of uptime; 0 when the event was never stamped.
  std::uint64_t timestamp = 0;
  ScreenPoint location;
  // Fields never set read as 0.
  std::map<std::uint32_t, std::int64_t> integerFields;
  // Present on system-defined events.
  std::optional<SystemDefinedData> systemDefined;

  std::int64_t integerValue(std::uint32_t field) const {
    auto found = integerFields.find(field);
    return found == integerFields.end() ? 0 : found->second;
  }
  void setIntegerValue(std::uint32_t field, std::int64_t value) { integerFields[field] = value; }
  std::int64_t keyCode() const { return integerValue(EventField::keyboardKeycode); }

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// A key event as the application kit reads it: the virtual key code, what the key types on the
// current layout with no modifier applied, and the modifier flags with their side bits.
struct KeyEventReading {
  std::uint16_t keyCode = 0;
  std::string charactersIgnoringModifiers;
  std::uint64_t modifierFlags = 0;
  friend bool operator==(const KeyEventReading&, const KeyEventReading&) = default;
};

}  // namespace lumaro::platform
