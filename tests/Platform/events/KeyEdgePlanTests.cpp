// How the Linux backends turn key, modifier and media-key events into key edges, and the one
// table of key codes they share, as properties and a table of cases.

#include "Platform/events/linux/KeyEdgePlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Platform/events/InputEventMaking.h"
#include "Platform/events/linux/EvdevKeyCodes.h"

namespace lumaro::platform {
namespace {

TEST(EvdevKeyCodesTest, theTableRoundTripsAndStaysWithinXsKeycodes) {
  // A key missing from what the device can send would be dropped by the kernel without a word.
  const auto postable = evdev::postableKeys();
  EXPECT_TRUE(std::ranges::is_sorted(postable));
  EXPECT_EQ(std::ranges::adjacent_find(postable), postable.end());
  EXPECT_FALSE(std::ranges::binary_search(postable, evdev::kFunctionKey));
  std::set<std::uint16_t> keys;
  for (std::uint16_t virtualKey = 0; virtualKey < 128; ++virtualKey) {
    const auto key = evdev::keyForVirtualKey(virtualKey);
    if (!key) {
      continue;
    }
    SCOPED_TRACE(virtualKey);
    EXPECT_TRUE(keys.insert(*key).second) << "two virtual keys share input-layer key " << *key;
    if (*key == evdev::kFunctionKey) {
      continue;
    }
    EXPECT_TRUE(std::ranges::binary_search(postable, *key));
    EXPECT_LE(*key + 8, 255) << "no X keycode";
    // The volume keys read back as media keys.
    if (!evdev::mediaKeyTypeForKey(*key)) {
      EXPECT_EQ(evdev::virtualKeyForKey(*key), virtualKey);
    }
  }
  for (std::int32_t type = 0; type < 32; ++type) {
    if (const auto key = evdev::keyForMediaKeyType(type)) {
      EXPECT_EQ(evdev::mediaKeyTypeForKey(*key), type);
      EXPECT_TRUE(std::ranges::binary_search(postable, *key));
    }
  }
}

InputEvent flagged(InputEvent event, std::uint64_t flags) {
  event.flags = flags;
  return event;
}

TEST(KeyEdgePlanTest, missingModifiersArePressedAroundTheEventAndHeldOnesStay) {
  InputEvent rightCommandDown = makeKeyboardEvent(54, true);
  rightCommandDown.type = EventType::flagsChanged;
  rightCommandDown.flags = 0x100010;
  InputEvent optionUp = rightCommandDown;
  optionUp.setIntegerValue(EventField::keyboardKeycode, 58);
  optionUp.flags = 0x100010;
  const struct {
    const char* name;
    InputEvent event;
    std::uint64_t held;
    std::optional<std::vector<KeyEdge>> edges;
  } cases[] = {
      {"plain key", makeKeyboardEvent(0, true), 0, std::vector<KeyEdge>{{30, true}}},
      {"command and shift pressed around", flagged(makeKeyboardEvent(36, true), 0x120000), 0,
       std::vector<KeyEdge>{{42, true}, {125, true}, {28, true}, {125, false}, {42, false}}},
      {"the right side where its bit is named", flagged(makeKeyboardEvent(8, false), 0x100010), 0,
       std::vector<KeyEdge>{{126, true}, {46, false}, {126, false}}},
      {"a held modifier stays", flagged(makeKeyboardEvent(8, true), 0x120000), 0x20002,
       std::vector<KeyEdge>{{125, true}, {46, true}, {125, false}}},
      {"a lone modifier key is not pressed around itself",
       flagged(makeKeyboardEvent(55, true), 0x100008), 0, std::vector<KeyEdge>{{125, true}}},
      {"arrows carry Fn and numeric pad without pressing anything",
       flagged(makeKeyboardEvent(126, true), 0xA00000), 0, std::vector<KeyEdge>{{103, true}}},
      {"flags-changed down by its side's bit", rightCommandDown, 0,
       std::vector<KeyEdge>{{126, true}}},
      {"flags-changed up when another side is named", optionUp, 0x100010,
       std::vector<KeyEdge>{{56, false}}},
      {"media key down", makeSystemDefinedEvent(0, {8, 0x100A00, -1}), 0,
       std::vector<KeyEdge>{{164, true}}},
      {"media key of another state", makeSystemDefinedEvent(0, {8, 0x100C00, -1}), 0, std::nullopt},
      {"system-defined of another subtype", makeSystemDefinedEvent(0, {7, 0x100A00, -1}), 0,
       std::nullopt},
      {"the Fn key", makeKeyboardEvent(63, true), 0, std::nullopt},
      {"a key without counterpart", makeKeyboardEvent(52, true), 0, std::nullopt},
      {"a mouse event", makeMouseEvent(EventType::leftMouseDown, {}, 0), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keyEdgesFor(c.event, c.held), c.edges);
  }
}

TEST(KeyEdgePlanTest, edgesReadBackAsTheSystemsEvents) {
  const auto letter = eventForKeyEdge({30, true}, 0x20002);
  ASSERT_TRUE(letter.has_value());
  EXPECT_EQ(letter->type, EventType::keyDown);
  EXPECT_EQ(letter->keyCode(), 0);
  EXPECT_EQ(letter->flags, 0x20002U);
  const auto option = eventForKeyEdge({100, false}, 0);
  ASSERT_TRUE(option.has_value());
  EXPECT_EQ(option->type, EventType::flagsChanged);
  EXPECT_EQ(option->keyCode(), 61);
  const auto play = eventForKeyEdge({164, false}, 0);
  ASSERT_TRUE(play.has_value());
  EXPECT_EQ(play->systemDefined, (SystemDefinedData{8, 0x100B00, -1}));
  EXPECT_EQ(eventForKeyEdge({0x2ff, true}, 0), std::nullopt);
  EXPECT_EQ(heldModifierFlags([](std::uint16_t key) { return key == 100 || key == 42; }),
            0x80040U | 0x20002U);
}

TEST(KeyEdgePlanTest, mouseEventsAreEdgesOfTheSystemsButtons) {
  const struct {
    const char* name;
    InputEvent event;
    std::optional<ButtonEdge> edge;
  } cases[] = {
      {"left by its type", makeMouseEvent(EventType::leftMouseDown, {}, 4), ButtonEdge{0, true}},
      {"right by its type", makeMouseEvent(EventType::rightMouseUp, {}, 0), ButtonEdge{1, false}},
      {"another numbered below 2 is the middle", makeMouseEvent(EventType::otherMouseDown, {}, 0),
       ButtonEdge{2, true}},
      {"a negative number is the middle", makeMouseEvent(EventType::otherMouseUp, {}, -3),
       ButtonEdge{2, false}},
      {"another by its number", makeMouseEvent(EventType::otherMouseDown, {}, 4),
       ButtonEdge{4, true}},
      {"motion has no button", makeMouseEvent(EventType::mouseMoved, {}, 0), std::nullopt},
      {"a key has no button", makeKeyboardEvent(0, true), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(buttonEdgeFor(c.event), c.edge);
  }
}

TEST(KeyEdgePlanTest, pixelsAreCarriedIntoWholeWheelSteps) {
  CarriedPixels carried;
  const auto pixels = [](std::int32_t vertical, std::int32_t horizontal) {
    return makeScrollWheelEvent(ScrollUnit::pixel, vertical, horizontal);
  };
  const struct {
    InputEvent event;
    std::int64_t vertical;
    std::int64_t horizontal;
  } steps[] = {{pixels(6, -25), 0, -2},
               {pixels(6, 0), 1, 0},
               {pixels(-12, 0), -1, 0},
               {makeScrollWheelEvent(ScrollUnit::line, 3, -1), 3, -1}};
  for (const auto& step : steps) {
    const auto got = wheelStepsFor(step.event, carried, 10);
    EXPECT_EQ(got.vertical, step.vertical);
    EXPECT_EQ(got.horizontal, step.horizontal);
  }
  EXPECT_EQ(carried.vertical, 0);
  EXPECT_EQ(carried.horizontal, -5);
}

}  // namespace
}  // namespace lumaro::platform
