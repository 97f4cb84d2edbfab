#pragma once

// How the Linux backends perform an event, before each writes it in its own form: a key,
// modifier or media-key event as edges of input-layer keys (EvdevKeyCodes.h), a mouse event as
// the edge of one of the system's buttons, a scroll-wheel event as wheel steps. Neither X nor
// /dev/uinput carries the modifier flags of an event, so a modifier that the event names and the
// keyboard does not hold is pressed around it and released after it; one already held stays as
// it is. Pure; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/events/InputEvent.h"

namespace lumaro::platform {

// One edge of an input-layer key.
struct KeyEdge {
  std::uint16_t key = 0;
  bool down = false;
  friend bool operator==(const KeyEdge&, const KeyEdge&) = default;
};

// The edges that perform the event, given the modifier flags (with their device bits) that the
// keyboard holds now: the missing modifiers the event's flags name (the right side where the
// flags carry its device bit), in the order shortcuts press them, then the event's own edge, then
// those modifiers released in reverse order. A key down or up performs its key; a flags-changed
// event presses its modifier key when the flags hold that key (its device bit, or its flag with
// no side named) and releases it otherwise; a media-key event (system-defined, subtype 8)
// performs its key's edge. None for an event that cannot be performed: the Fn key, a key without
// an input-layer counterpart, a flags-changed event of a key that is no modifier, a
// system-defined event that is not a media key's down or up, any other type.
std::optional<std::vector<KeyEdge>> keyEdgesFor(const InputEvent& event, std::uint64_t heldFlags);

// The modifier flags, with their device bits, of the modifier keys that `isHeld` finds held
// (Caps Lock left out: its flag is a lock, not a held key).
std::uint64_t heldModifierFlags(const std::function<bool(std::uint16_t key)>& isHeld);

// An event read back from the devices: the virtual key's event of an input-layer key edge, typed
// and flagged as the system does (modifier keys give flags-changed events, media keys
// system-defined ones), with `flags` the modifier flags after the edge. None for a key the system
// does not name.
std::optional<InputEvent> eventForKeyEdge(KeyEdge edge, std::uint64_t flags);

// One edge of a mouse button, numbered as the system numbers them: 0 left, 1 right, 2 middle, 3
// and up the others.
struct ButtonEdge {
  std::int64_t button = 0;
  bool down = false;
  friend bool operator==(const ButtonEdge&, const ButtonEdge&) = default;
};

// The button edge of a mouse down or up: the left and right buttons by the event's type, the
// others by its button number, where a number below 2 reads as the middle button. None for
// other types.
std::optional<ButtonEdge> buttonEdgeFor(const InputEvent& event);

// The wheel steps of a scroll-wheel event: its line deltas, or for a pixel event (continuous)
// its pixels added to those carried from earlier events and turned into whole lines of
// `pixelsPerLine`, the rest carried on. Positive is up and left, as in the event.
struct WheelSteps {
  std::int64_t vertical = 0;
  std::int64_t horizontal = 0;
};
struct CarriedPixels {
  std::int64_t vertical = 0;
  std::int64_t horizontal = 0;
};
WheelSteps wheelStepsFor(const InputEvent& event, CarriedPixels& carried,
                         std::int64_t pixelsPerLine);

}  // namespace lumaro::platform
