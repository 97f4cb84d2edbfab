// The voice-key monitor over the simulated input session and the real event-tap thread: where
// its tap sits, which flags changes become edges, and how stops cut off edges in flight. Edges
// reach the virtual main queue, which the test drains.

#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/events/sim/SimInputSession.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using lumaro::platform::EventTapLocation;
using lumaro::platform::EventTapOptions;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using VoiceKeyEdge = std::pair<bool, lumaro::MonotonicTime>;
using MonitorLines = std::vector<std::string>;
using MonitorTapLevel = MacMicrophoneVoiceKeyMonitor::TapLevel;

constexpr std::uint64_t kMonitorLeftCommandDown = 0x100008;
constexpr std::uint64_t kMonitorRightCommandDown = 0x100010;

InputEvent voiceKeyFlagsChanged(std::uint16_t keyCode, std::uint64_t flags) {
  InputEvent event;
  event.type = EventType::flagsChanged;
  event.flags = flags;
  event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, keyCode);
  return event;
}

class VoiceKeyMonitorBench : public ::testing::Test {
 public:
  VoiceKeyMonitorBench() {
    edgeSubscription = monitor->edge().connect([this](bool pressed, lumaro::MonotonicTime uptime) {
      edges.emplace_back(pressed, uptime);
    });
  }
  ~VoiceKeyMonitorBench() override { unblockTapThread(); }

  std::unique_ptr<MacMicrophoneVoiceKeyMonitor> makeMonitor() {
    return std::make_unique<MacMicrophoneVoiceKeyMonitor>(
        MacMicrophoneVoiceKeyMonitor::Dependencies{events, runLoop, queue, queue.clock(),
                                                   [this] { return listenAccess; }});
  }

  // The device sends the event through the taps; the edges it made are then delivered.
  void type(const InputEvent& event) {
    ASSERT_TRUE(events.injectNativeEvent(event));
    queue.runDue();
  }
  lumaro::MonotonicTime now() const { return queue.clock().uptime(); }

  // Keeps the tap thread busy, as a slow callback would, until unblockTapThread().
  void blockTapThread() {
    ASSERT_TRUE(runLoop.thread().post([gate = gate.get_future().share()] { gate.wait(); }));
  }
  void unblockTapThread() {
    if (!gateOpened) {
      gateOpened = true;
      gate.set_value();
    }
  }

  lumaro::ScopedLogCapture log;
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession events;
  EventTapRunLoop runLoop;
  bool listenAccess = true;
  std::promise<void> gate;
  bool gateOpened = false;
  std::vector<VoiceKeyEdge> edges;
  std::unique_ptr<MacMicrophoneVoiceKeyMonitor> monitor = makeMonitor();
  lumaro::Subscription edgeSubscription;
};

TEST_F(VoiceKeyMonitorBench, ListensForFlagsChangesAtTheHeadOfTheHidLevel) {
  ASSERT_TRUE(monitor->start(VoiceKeyMode::function));
  const auto taps = events.validTaps();
  ASSERT_EQ(taps.size(), 1U);
  EXPECT_EQ(taps[0].location, EventTapLocation::hid);
  EXPECT_EQ(taps[0].options, EventTapOptions::listenOnly);
  EXPECT_EQ(taps[0].eventMask, std::uint64_t{1} << 12);
  EXPECT_TRUE(taps[0].enabled);
  EXPECT_EQ(monitor->tapLevel(), MonitorTapLevel::hid);
  EXPECT_EQ(log.lines(), MonitorLines{"MAC MICROPHONE KEY_MONITOR phase=started result=listening "
                                      "voice_key=fn event_passthrough=true tap=hid_head"});

  // The same mode keeps the tap; another mode replaces it.
  ASSERT_TRUE(monitor->start(VoiceKeyMode::function));
  EXPECT_EQ(events.validTapCount(), 1U);
  EXPECT_EQ(log.lines().size(), 1U);
  ASSERT_TRUE(monitor->start(VoiceKeyMode::rightOption));
  EXPECT_EQ(events.validTapCount(), 1U);
  EXPECT_EQ(log.lines(),
            (MonitorLines{"MAC MICROPHONE KEY_MONITOR phase=started result=listening voice_key=fn "
                          "event_passthrough=true tap=hid_head",
                          "MAC MICROPHONE KEY_MONITOR phase=completed result=stopped tap=hid_head",
                          "MAC MICROPHONE KEY_MONITOR phase=started result=listening "
                          "voice_key=right_option event_passthrough=true tap=hid_head"}));

  // Every event passes on unchanged.
  const InputEvent press = voiceKeyFlagsChanged(61, 0x080040);
  type(press);
  EXPECT_EQ(events.deliveredEvents().back(), press);
}

TEST_F(VoiceKeyMonitorBench, ReportsOnlyTheWatchedKeysOwnEdges) {
  struct Case {
    const char* name;
    VoiceKeyMode mode;
    InputEvent event;
    std::vector<bool> expected;
  };
  InputEvent marked = voiceKeyFlagsChanged(63, 0x800000);
  markAsApplicationEvent(marked);
  InputEvent keyDown = voiceKeyFlagsChanged(63, 0x800000);
  keyDown.type = EventType::keyDown;
  const Case cases[] = {
      {"Fn down", VoiceKeyMode::function, voiceKeyFlagsChanged(63, 0x800000), {true}},
      {"Fn up", VoiceKeyMode::function, voiceKeyFlagsChanged(63, 0), {false}},
      {"the application's own Fn press", VoiceKeyMode::function, marked, {}},
      {"a key down is no flags change", VoiceKeyMode::function, keyDown, {}},
      {"right Command while watching left",
       VoiceKeyMode::leftCommand,
       voiceKeyFlagsChanged(54, kMonitorRightCommandDown),
       {}},
      {"left Command down with right held",
       VoiceKeyMode::leftCommand,
       voiceKeyFlagsChanged(55, kMonitorLeftCommandDown | kMonitorRightCommandDown),
       {true}},
      {"left Command up with right still held",
       VoiceKeyMode::leftCommand,
       voiceKeyFlagsChanged(55, kMonitorRightCommandDown),
       {false}},
      {"left Option down", VoiceKeyMode::leftOption, voiceKeyFlagsChanged(58, 0x080020), {true}},
      {"right Option's bit alone is not left Option",
       VoiceKeyMode::leftOption,
       voiceKeyFlagsChanged(58, 0x080040),
       {false}},
      {"right Command down",
       VoiceKeyMode::rightCommand,
       voiceKeyFlagsChanged(54, kMonitorRightCommandDown),
       {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(monitor->start(c.mode));
    edges.clear();
    queue.advance(250ms);
    type(c.event);
    std::vector<bool> pressed;
    for (const auto& [down, uptime] : edges) {
      pressed.push_back(down);
      EXPECT_EQ(uptime, now());
    }
    EXPECT_EQ(pressed, c.expected);
  }
}

TEST_F(VoiceKeyMonitorBench, AnEdgeSeenBeforeAStopIsNeverDelivered) {
  ASSERT_TRUE(monitor->start(VoiceKeyMode::function));
  ASSERT_TRUE(events.injectNativeEvent(voiceKeyFlagsChanged(63, 0x800000)));
  monitor->stop();
  queue.runDue();
  EXPECT_TRUE(edges.empty());
  EXPECT_EQ(events.validTapCount(), 0U);
  EXPECT_EQ(log.lines().back(),
            "MAC MICROPHONE KEY_MONITOR phase=completed result=stopped tap=hid_head");
  // A second stop has nothing to release and says nothing.
  log.clear();
  monitor->stop();
  EXPECT_TRUE(log.lines().empty());

  // Nor after the monitor is gone.
  ASSERT_TRUE(monitor->start(VoiceKeyMode::function));
  ASSERT_TRUE(events.injectNativeEvent(voiceKeyFlagsChanged(63, 0x800000)));
  monitor.reset();
  queue.runDue();
  EXPECT_TRUE(edges.empty());
  EXPECT_EQ(events.validTapCount(), 0U);
}

TEST_F(VoiceKeyMonitorBench, ReEnablesItsTapWhenTheSystemDisablesIt) {
  ASSERT_TRUE(monitor->start(VoiceKeyMode::function));
  for (auto notice : {EventType::tapDisabledByTimeout, EventType::tapDisabledByUserInput}) {
    events.disableTaps(notice);
    // The notice reaches the callback on the tap thread; let it run.
    ASSERT_TRUE(runLoop.performAndWait(1s, [] {}));
    ASSERT_EQ(events.validTaps().size(), 1U);
    EXPECT_TRUE(events.validTaps()[0].enabled);
  }
  edges.clear();
  type(voiceKeyFlagsChanged(63, 0x800000));
  EXPECT_EQ(edges.size(), 1U);
}

TEST_F(VoiceKeyMonitorBench, WithoutInputMonitoringInstallsNothing) {
  listenAccess = false;
  EXPECT_FALSE(monitor->start(VoiceKeyMode::function));
  EXPECT_EQ(events.validTapCount(), 0U);
  EXPECT_EQ(log.lines(), MonitorLines{"MAC MICROPHONE KEY_MONITOR phase=failed "
                                      "reason=input_monitoring_permission"});
}

TEST_F(VoiceKeyMonitorBench, FallsBackToTheSessionLevelWhenTheHidLevelRefuses) {
  events.failTapCreation(EventTapLocation::hid, true);
  ASSERT_TRUE(monitor->start(VoiceKeyMode::leftCommand));
  ASSERT_EQ(events.validTaps().size(), 1U);
  EXPECT_EQ(events.validTaps()[0].location, EventTapLocation::session);
  EXPECT_EQ(monitor->tapLevel(), MonitorTapLevel::session);
  EXPECT_EQ(
      log.lines(),
      (MonitorLines{"MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_create_failed tap=hid_head",
                    "MAC MICROPHONE KEY_MONITOR phase=fallback result=session_head "
                    "reason=hid_unavailable",
                    "MAC MICROPHONE KEY_MONITOR phase=started result=listening "
                    "voice_key=left_command event_passthrough=true tap=session_head"}));
  type(voiceKeyFlagsChanged(55, kMonitorLeftCommandDown));
  EXPECT_EQ(edges.size(), 1U);
}

TEST_F(VoiceKeyMonitorBench, FailsWhenNoLevelGivesAWorkingTap) {
  events.failTapCreation(EventTapLocation::hid, true);
  events.failTapCreation(EventTapLocation::session, true);
  EXPECT_FALSE(monitor->start(VoiceKeyMode::function));
  EXPECT_EQ(log.lines().back(), "MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_unavailable");

  events.failTapCreation(EventTapLocation::hid, false);
  events.failTapCreation(EventTapLocation::session, false);
  events.failLoopSourceCreation(true);
  log.clear();
  EXPECT_FALSE(monitor->start(VoiceKeyMode::function));
  EXPECT_EQ(events.validTapCount(), 0U);
  EXPECT_EQ(log.lines(),
            (MonitorLines{"MAC MICROPHONE KEY_MONITOR phase=failed reason=run_loop_source_failed "
                          "tap=hid_head",
                          "MAC MICROPHONE KEY_MONITOR phase=fallback result=session_head "
                          "reason=hid_unavailable",
                          "MAC MICROPHONE KEY_MONITOR phase=failed reason=run_loop_source_failed "
                          "tap=session_head",
                          "MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_unavailable"}));
}

TEST_F(VoiceKeyMonitorBench, FailsWhenTheTapThreadDoesNotTakeTheActivation) {
  blockTapThread();
  EXPECT_FALSE(monitor->start(VoiceKeyMode::function));
  unblockTapThread();
  EXPECT_EQ(events.validTapCount(), 0U);
  EXPECT_EQ(monitor->tapLevel(), std::nullopt);
  const auto lines = log.linesStartingWith("MAC MICROPHONE KEY_MONITOR");
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0],
            "MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_activation_failed "
            "tap=hid_head");
  EXPECT_EQ(lines[2],
            "MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_activation_failed "
            "tap=session_head");
  // Once the thread answers again the monitor starts normally.
  EXPECT_TRUE(monitor->start(VoiceKeyMode::function));
}

}  // namespace
}  // namespace kestrune
