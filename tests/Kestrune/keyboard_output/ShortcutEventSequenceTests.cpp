#include "Kestrune/keyboard_output/ShortcutEventSequence.h"

#include <gtest/gtest.h>

#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

const std::string kSequenceHead =
    std::string("SHORTCUT SEQUENCE operation_id=") + test::kSequenceOperationID;
// The virtual clock's uptime when a test starts, which stamps the events.
const std::string kSequenceStamp = "1000000000000";

std::string sequenceEventLine(int index, const char* kind, const char* flags,
                              const char* result = "submitted") {
  return kSequenceHead + " phase=event_submission event_index=" + std::to_string(index) +
         " event_timestamp_ns=" + kSequenceStamp + " event_kind=" + kind +
         " generated_function=false generated_numeric_pad=false event_flags=" + flags +
         " event_function=false event_numeric_pad=false result=" + result;
}

class ShortcutEventSequenceTest : public ::testing::Test {
 protected:
  test::ShortcutSequenceBench bench;
};

TEST_F(ShortcutEventSequenceTest, CommandCWithNothingHeldPostsFourMarkedStampedEvents) {
  ASSERT_TRUE(bench.send(8, 0x100000));

  EXPECT_EQ(bench.postedKeys(),
            (std::vector<std::string>{"flags_changed 55 0x100008", "key_down 8 0x100008",
                                      "key_up 8 0x100008", "flags_changed 55 0"}));
  for (const auto& post : bench.events.posts()) {
    EXPECT_EQ(post.location, lumaro::platform::EventTapLocation::hid);
    EXPECT_TRUE(isApplicationEvent(post.event));
    EXPECT_EQ(post.event.timestamp, 1'000'000'000'000U);
  }
  EXPECT_EQ(
      bench.log.lines(),
      (std::vector<std::string>{
          kSequenceHead + " phase=requested modifier_count=1 side_specific=false "
                          "hardware_function_state=unobserved hardware_function_filtered=false "
                          "primary_kind=command_shortcut requested_flags=1048576 physical_flags=0 "
                          "hardware_flags=0 source_state=hid_system post_tap=hid",
          sequenceEventLine(1, "modifier_down", "1048584"),
          sequenceEventLine(2, "key_down", "1048584"), sequenceEventLine(3, "key_up", "1048584"),
          sequenceEventLine(4, "modifier_up", "0"),
          kSequenceHead + " phase=completed result=submitted reason=none submitted_events=4 "
                          "cleanup_failed=false elapsed_ms=0 user_visible_result=unknown"}));
  // The key down and up wait for the session tap to see them come back.
  EXPECT_EQ(bench.observation.pendingCount(), 2U);
}

TEST_F(ShortcutEventSequenceTest, PostsOnlyWhatTheUserDoesNotHoldAlready) {
  struct Case {
    const char* name;
    std::uint16_t key;
    std::uint64_t modifiers;
    std::uint64_t hardwareFlags;
    std::vector<std::string> posted;
    // Part of the requested line.
    std::string requested;
  };
  const Case cases[] = {
      {"shift+A, no diagnostic kind",
       0,
       0x20000,
       0,
       {"flags_changed 56 0x20002", "key_down 0 0x20002", "key_up 0 0x20002", "flags_changed 56 0"},
       "modifier_count=1 side_specific=false hardware_function_state=unobserved "
       "hardware_function_filtered=false"},
      {"right command named by its side bit",
       8,
       0x100010,
       0,
       {"flags_changed 54 0x100010", "key_down 8 0x100010", "key_up 8 0x100010",
        "flags_changed 54 0"},
       "side_specific=true"},
      {"shift already held",
       0,
       0x20000,
       0x20002,
       {"key_down 0 0x20002", "key_up 0 0x20002"},
       "modifier_count=1"},
      {"Fn requested and not held",
       0,
       0x800000,
       0,
       {"flags_changed 63 0x800000", "key_down 0 0x800000", "key_up 0 0x800000",
        "flags_changed 63 0"},
       "modifier_count=1"},
      {"arrow without modifiers",
       123,
       0,
       0,
       {"key_down 123 0xa00000", "key_up 123 0xa00000"},
       "modifier_count=0"},
      {"arrow with Fn requested",
       124,
       0x800000,
       0,
       {"flags_changed 63 0x800000", "key_down 124 0xa00000", "key_up 124 0xa00000",
        "flags_changed 63 0"},
       "modifier_count=1"},
      {"control+arrow",
       126,
       0x40000,
       0,
       {"flags_changed 59 0x40001", "key_down 126 0xa40001", "key_up 126 0xa40001",
        "flags_changed 59 0"},
       "primary_kind=arrow_up requested_flags=262144"},
      {"unverified hardware Fn is dropped when not asked for",
       8,
       0x100000,
       0x800000,
       {"flags_changed 55 0x100008", "key_down 8 0x100008", "key_up 8 0x100008",
        "flags_changed 55 0"},
       "hardware_function_state=unobserved hardware_function_filtered=true "
       "primary_kind=command_shortcut requested_flags=1048576 physical_flags=0 "
       "hardware_flags=8388608"},
      {"unverified hardware Fn counts as held when asked for",
       0,
       0x800000,
       0x800000,
       {"key_down 0 0x800000", "key_up 0 0x800000"},
       "hardware_function_filtered=false"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    test::ShortcutSequenceBench fresh;
    fresh.events.setHardwareFlags(row.hardwareFlags);
    EXPECT_TRUE(fresh.send(row.key, row.modifiers));
    EXPECT_EQ(fresh.postedKeys(), row.posted);
    const auto lines = fresh.log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(row.requested), std::string::npos) << lines.front();
  }
}

TEST_F(ShortcutEventSequenceTest, SequenceWithoutDiagnosticKindWritesTwoLinesAndRegistersNothing) {
  ASSERT_TRUE(bench.send(0, 0x20000));
  EXPECT_EQ(bench.log.lines().size(), 2U);
  EXPECT_EQ(bench.observation.pendingCount(), 0U);
  for (const auto& post : bench.events.posts()) {
    EXPECT_EQ(post.event.timestamp, 0U);
    EXPECT_TRUE(isApplicationEvent(post.event));
  }
}

TEST_F(ShortcutEventSequenceTest, ObservedFnStateDecidesWhetherFnIsHeld) {
  InputEvent functionDown;
  functionDown.type = EventType::flagsChanged;
  functionDown.flags = 0x800000;
  functionDown.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, 63);
  bench.modifierState.observe(EventType::flagsChanged, functionDown);

  // The hardware flags lack Fn, but it is held: it is carried and not pressed again.
  ASSERT_TRUE(bench.send(0, 0x800000));
  EXPECT_EQ(bench.postedKeys(),
            (std::vector<std::string>{"key_down 0 0x800000", "key_up 0 0x800000"}));
  EXPECT_NE(bench.log.lines().front().find("hardware_function_state=pressed "
                                           "hardware_function_filtered=false"),
            std::string::npos);
}

TEST_F(ShortcutEventSequenceTest, FailedPostsAreReportedAndTheReleasesStillRun) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> failingPosts;
    std::vector<std::uint64_t> failingCreations;
    std::vector<std::string> posted;
    std::string completed;
    std::vector<std::string> eventResults;
  };
  const Case cases[] = {
      {"key up retried successfully",
       {3},
       {},
       {"flags_changed 55 0x100008", "key_down 8 0x100008", "key_up 8 0x100008",
        "flags_changed 55 0"},
       "result=failed reason=key_up_failed submitted_events=4 cleanup_failed=false",
       {"1 modifier_down submitted", "2 key_down submitted", "3 key_up failed",
        "4 key_up submitted", "5 modifier_up submitted"}},
      {"modifier release failure overwrites the key down failure",
       {2, 4, 5},
       {},
       {"flags_changed 55 0x100008", "key_up 8 0x100008"},
       "result=failed reason=modifier_up_failed submitted_events=2 cleanup_failed=true",
       {"1 modifier_down submitted", "2 key_down failed", "3 key_up submitted",
        "4 modifier_up failed", "5 modifier_up failed"}},
      {"modifier press failure skips the key but releases the modifier",
       {1},
       {},
       {"flags_changed 55 0"},
       "result=failed reason=modifier_down_failed submitted_events=1 cleanup_failed=false",
       {"1 modifier_down failed", "2 modifier_up submitted"}},
      {"key down that cannot be made",
       {},
       {2},
       {"flags_changed 55 0x100008", "key_up 8 0x100008", "flags_changed 55 0"},
       "result=failed reason=key_down_failed submitted_events=3 cleanup_failed=false",
       {"1 modifier_down submitted", "2 key_down construction_failed", "3 key_up submitted",
        "4 modifier_up submitted"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    test::ShortcutSequenceBench fresh;
    for (auto number : row.failingPosts) {
      fresh.events.failPostNumber(number);
    }
    for (auto number : row.failingCreations) {
      fresh.events.failEventCreationNumber(number);
    }
    EXPECT_FALSE(fresh.send(8, 0x100000));
    EXPECT_EQ(fresh.postedKeys(), row.posted);

    const auto lines = fresh.log.lines();
    std::vector<std::string> eventResults;
    for (const auto& line : lines) {
      if (line.find("phase=event_submission") == std::string::npos) {
        continue;
      }
      auto field = [&line](const std::string& key) {
        const auto start = line.find(" " + key + "=") + key.size() + 2;
        return line.substr(start, line.find(' ', start) - start);
      };
      eventResults.push_back(field("event_index") + " " + field("event_kind") + " " +
                             field("result"));
    }
    EXPECT_EQ(eventResults, row.eventResults);
    EXPECT_NE(lines.back().find(row.completed), std::string::npos) << lines.back();
  }
}

TEST_F(ShortcutEventSequenceTest, FailedPostsLeaveNoRegistrationBehind) {
  bench.events.failPostNumber(3);
  EXPECT_FALSE(bench.send(8, 0x100000));
  // Key down (index 2) and the retried key up (index 4) wait; the failed key up was discarded.
  EXPECT_EQ(bench.observation.pendingCount(), 2U);
}

TEST_F(ShortcutEventSequenceTest, WithoutAnEventSourceNothingIsPosted) {
  bench.events.failSourceCreation(true);
  EXPECT_FALSE(bench.send(8, 0x100000));
  EXPECT_TRUE(bench.events.posts().empty());
  const auto lines = bench.log.lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[1], kSequenceHead +
                          " phase=completed result=failed reason=source_unavailable "
                          "submitted_events=0 cleanup_failed=false elapsed_ms=0 "
                          "user_visible_result=unknown");
}

TEST(ShortcutEventSequenceRulesTest, DiagnosticKindsAndSelectedSides) {
  struct KindCase {
    std::uint16_t key;
    std::uint64_t modifiers;
    std::optional<std::string_view> kind;
  };
  const KindCase kinds[] = {
      {123, 0x40000, "arrow_left"},
      {126, 0x140000, "arrow_up"},
      {126, 0, std::nullopt},
      {8, 0x100000, "command_shortcut"},
      {114, 0, "help"},
      {115, 0, "home"},
      {116, 0, "page_navigation"},
      {121, 0, "page_navigation"},
      {117, 0, "forward_delete"},
      {119, 0, "end"},
      {118, 0, std::nullopt},
      {120, 0, std::nullopt},
  };
  for (const auto& row : kinds) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(ShortcutEventSequence::diagnosticKind(row.key, ModifierFlags{row.modifiers}),
              row.kind);
  }

  // Both sides named: the right one wins. Every modifier in press order.
  const auto selected = ShortcutEventSequence::selectedModifiers(ModifierFlags{0x9E2003});
  ASSERT_EQ(selected.size(), 5U);
  EXPECT_EQ(selected[0],
            (SelectedModifier{ModifierFlags::control, 62, ModifierFlags::rightControl, true}));
  EXPECT_EQ(selected[1],
            (SelectedModifier{ModifierFlags::option, 58, ModifierFlags::leftOption, false}));
  EXPECT_EQ(selected[2],
            (SelectedModifier{ModifierFlags::shift, 56, ModifierFlags::leftShift, true}));
  EXPECT_EQ(selected[4], (SelectedModifier{ModifierFlags::function, 63, ModifierFlags{0}, false}));
}

TEST(ShortcutHardwareModifierStateTest, FollowsPhysicalFnEdgesAndKeepsTheirTimesAcrossReset) {
  lumaro::VirtualClock clock;
  ShortcutHardwareModifierState state(clock);
  auto functionEvent = [](bool down, bool marked, std::int64_t key = 63) {
    InputEvent event;
    event.type = EventType::flagsChanged;
    event.flags = down ? 0x800000 : 0;
    event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, key);
    if (marked) {
      markAsApplicationEvent(event);
    }
    return event;
  };

  EXPECT_EQ(state.snapshot(0x800000).functionState, "unobserved");
  EXPECT_TRUE(state.snapshot(0x800000).functionFlagUnverified);
  // Numeric-pad keys carry Fn on their own: without observation it is taken away.
  EXPECT_EQ(state.snapshot(0xA00000).flags, 0x200000U);
  EXPECT_TRUE(state.snapshot(0xA00000).removedFunctionFlag);

  state.observe(EventType::flagsChanged, functionEvent(true, true));
  state.observe(EventType::flagsChanged, functionEvent(true, false, 59));
  state.observe(EventType::keyDown, functionEvent(true, false));
  EXPECT_EQ(state.snapshot(0).functionState, "unobserved");
  EXPECT_EQ(state.functionKeyEdges(), ShortcutHardwareModifierState::FunctionKeyEdges{});

  state.observe(EventType::flagsChanged, functionEvent(true, false));
  const auto down = clock.uptime();
  EXPECT_EQ(state.snapshot(0).functionState, "pressed");
  EXPECT_EQ(state.snapshot(0).flags, 0x800000U);

  clock.advance(lumaro::fromMilliseconds(250));
  state.observe(EventType::flagsChanged, functionEvent(false, false));
  const auto up = clock.uptime();
  const auto released = state.snapshot(0x800000);
  EXPECT_EQ(released.functionState, "released");
  EXPECT_EQ(released.flags, 0U);
  EXPECT_TRUE(released.removedFunctionFlag);
  EXPECT_FALSE(released.functionFlagUnverified);

  state.reset();
  EXPECT_EQ(state.snapshot(0).functionState, "unobserved");
  EXPECT_EQ(state.functionKeyEdges(), (ShortcutHardwareModifierState::FunctionKeyEdges{down, up}));
}

}  // namespace
}  // namespace kestrune
