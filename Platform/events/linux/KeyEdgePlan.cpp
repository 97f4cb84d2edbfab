#include "Platform/events/linux/KeyEdgePlan.h"

#include <algorithm>

#include "Platform/events/linux/EvdevKeyCodes.h"

namespace lumaro::platform {

namespace {

constexpr std::int16_t kMediaKeySystemSubtype = 8;
constexpr std::int64_t kMediaKeyDownState = 0x0A;
constexpr std::int64_t kMediaKeyUpState = 0x0B;

// The modifier keys the event's flags name and `heldFlags` lacks, in pressing order; the event's
// own key (a modifier posted as a key) is left out.
std::vector<std::uint16_t> missingModifierKeys(const InputEvent& event, std::uint64_t heldFlags,
                                               std::optional<std::uint16_t> ownVirtualKey) {
  std::vector<std::uint16_t> keys;
  const auto rows = evdev::modifierKeys();
  for (std::size_t index = 0; index + 1 < rows.size(); index += 2) {
    const auto& left = rows[index];
    const auto& right = rows[index + 1];
    if ((event.flags & left.flag) == 0 || (heldFlags & left.flag) != 0) {
      continue;
    }
    const auto& chosen = (event.flags & right.deviceBit) != 0 ? right : left;
    if (ownVirtualKey == left.virtualKey || ownVirtualKey == right.virtualKey) {
      continue;
    }
    keys.push_back(*evdev::keyForVirtualKey(chosen.virtualKey));
  }
  return keys;
}

std::optional<KeyEdge> ownEdge(const InputEvent& event) {
  switch (event.type) {
    case EventType::keyDown:
    case EventType::keyUp: {
      const auto key = evdev::keyForVirtualKey(static_cast<std::uint16_t>(event.keyCode()));
      if (event.keyCode() < 0 || event.keyCode() > 0xFFFF || !key || *key == evdev::kFunctionKey) {
        return std::nullopt;
      }
      return KeyEdge{*key, event.type == EventType::keyDown};
    }
    case EventType::flagsChanged: {
      const auto* modifier =
          event.keyCode() < 0 || event.keyCode() > 0xFFFF
              ? nullptr
              : evdev::modifierKeyFor(static_cast<std::uint16_t>(event.keyCode()));
      if (modifier == nullptr) {
        return std::nullopt;
      }
      bool down = false;
      if (modifier->deviceBit == 0) {
        down = (event.flags & modifier->flag) != 0;
      } else {
        // With a side named, the side decides; with none, the flag alone.
        std::uint64_t sides = 0;
        for (const auto& row : evdev::modifierKeys()) {
          if (row.flag == modifier->flag) {
            sides |= row.deviceBit;
          }
        }
        down = (event.flags & sides) != 0 ? (event.flags & modifier->deviceBit) != 0
                                          : (event.flags & modifier->flag) != 0;
      }
      return KeyEdge{*evdev::keyForVirtualKey(modifier->virtualKey), down};
    }
    case EventType::systemDefined: {
      if (!event.systemDefined || event.systemDefined->subtype != kMediaKeySystemSubtype) {
        return std::nullopt;
      }
      const std::int64_t data = event.systemDefined->data1;
      const std::int64_t state = (data >> 8) & 0xFF;
      const auto key = evdev::keyForMediaKeyType(static_cast<std::int32_t>((data >> 16) & 0xFFFF));
      if (!key || (state != kMediaKeyDownState && state != kMediaKeyUpState)) {
        return std::nullopt;
      }
      return KeyEdge{*key, state == kMediaKeyDownState};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<KeyEdge>> keyEdgesFor(const InputEvent& event, std::uint64_t heldFlags) {
  const auto own = ownEdge(event);
  if (!own) {
    return std::nullopt;
  }
  std::optional<std::uint16_t> ownVirtualKey;
  if (event.type != EventType::systemDefined) {
    ownVirtualKey = static_cast<std::uint16_t>(event.keyCode());
  }
  // A flags-changed event performs its own key alone: the flags name what is held after it.
  const auto around = event.type == EventType::flagsChanged
                          ? std::vector<std::uint16_t>{}
                          : missingModifierKeys(event, heldFlags, ownVirtualKey);
  std::vector<KeyEdge> edges;
  for (const auto key : around) {
    edges.push_back({key, true});
  }
  edges.push_back(*own);
  for (auto it = around.rbegin(); it != around.rend(); ++it) {
    edges.push_back({*it, false});
  }
  return edges;
}

std::uint64_t heldModifierFlags(const std::function<bool(std::uint16_t key)>& isHeld) {
  std::uint64_t flags = 0;
  for (const auto& row : evdev::modifierKeys()) {
    if (row.deviceBit != 0 && isHeld(*evdev::keyForVirtualKey(row.virtualKey))) {
      flags |= row.flag | row.deviceBit;
    }
  }
  return flags;
}

std::optional<InputEvent> eventForKeyEdge(KeyEdge edge, std::uint64_t flags) {
  InputEvent event;
  event.flags = flags;
  if (const auto mediaType = evdev::mediaKeyTypeForKey(edge.key)) {
    event.type = EventType::systemDefined;
    event.systemDefined =
        SystemDefinedData{kMediaKeySystemSubtype,
                          (std::int64_t{*mediaType} << 16) |
                              ((edge.down ? kMediaKeyDownState : kMediaKeyUpState) << 8),
                          -1};
    return event;
  }
  const auto virtualKey = evdev::virtualKeyForKey(edge.key);
  if (!virtualKey) {
    return std::nullopt;
  }
  event.setIntegerValue(EventField::keyboardKeycode, *virtualKey);
  if (evdev::modifierKeyFor(*virtualKey) != nullptr) {
    event.type = EventType::flagsChanged;
  } else {
    event.type = edge.down ? EventType::keyDown : EventType::keyUp;
  }
  return event;
}

std::optional<ButtonEdge> buttonEdgeFor(const InputEvent& event) {
  switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
      return ButtonEdge{0, event.type == EventType::leftMouseDown};
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
      return ButtonEdge{1, event.type == EventType::rightMouseDown};
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
      return ButtonEdge{
          std::max<std::int64_t>(event.integerValue(EventField::mouseButtonNumber), 2),
          event.type == EventType::otherMouseDown};
    default:
      return std::nullopt;
  }
}

WheelSteps wheelStepsFor(const InputEvent& event, CarriedPixels& carried,
                         std::int64_t pixelsPerLine) {
  WheelSteps steps{event.integerValue(EventField::scrollWheelDeltaAxis1),
                   event.integerValue(EventField::scrollWheelDeltaAxis2)};
  if (event.integerValue(EventField::scrollWheelEventIsContinuous) == 0) {
    return steps;
  }
  carried.vertical += steps.vertical;
  carried.horizontal += steps.horizontal;
  steps = {carried.vertical / pixelsPerLine, carried.horizontal / pixelsPerLine};
  carried.vertical -= steps.vertical * pixelsPerLine;
  carried.horizontal -= steps.horizontal * pixelsPerLine;
  return steps;
}

}  // namespace lumaro::platform
