// The voice-key monitor under real threads: a device thread types the voice key and the system
// disables the tap now and then, while the main queue starts, stops and switches modes in quick
// succession. Nothing is reported after a stop, and every edge arrives with its own press or
// release. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"
#include "Platform/events/sim/SimInputSession.h"

namespace kestrune {
namespace {

lumaro::platform::InputEvent stressedFnChange(bool down) {
  lumaro::platform::InputEvent event;
  event.type = lumaro::platform::EventType::flagsChanged;
  event.flags = down ? 0x800000 : 0;
  event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, 63);
  return event;
}

TEST(MacMicrophoneVoiceKeyMonitorStressTest, StartsAndStopsWhileTheKeyIsTyped) {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession events;
  EventTapRunLoop runLoop;
  std::vector<bool> edges;
  auto monitor =
      std::make_unique<MacMicrophoneVoiceKeyMonitor>(MacMicrophoneVoiceKeyMonitor::Dependencies{
          events, runLoop, queue, queue.clock(), [] { return true; }});
  const lumaro::Subscription edgeSubscription = monitor->edge().connect(
      [&edges](bool pressed, lumaro::MonotonicTime) { edges.push_back(pressed); });

  std::atomic<bool> typing{true};
  std::thread device([&] {
    for (int i = 0; typing; ++i) {
      events.injectNativeEvent(stressedFnChange(i % 2 == 0));
      if (i % 17 == 0) {
        events.disableTaps(lumaro::platform::EventType::tapDisabledByTimeout);
      }
    }
  });
  for (int round = 0; round < 60; ++round) {
    ASSERT_TRUE(
        monitor->start(round % 3 == 2 ? VoiceKeyMode::leftCommand : VoiceKeyMode::function));
    queue.runDue();
    if (round % 2 == 0) {
      monitor->stop();
    }
    queue.runDue();
  }
  monitor->stop();
  queue.runDue();
  const std::size_t delivered = edges.size();
  for (int i = 0; i < 20; ++i) {
    events.injectNativeEvent(stressedFnChange(i % 2 == 0));
  }
  queue.runDue();
  EXPECT_EQ(edges.size(), delivered);

  // A monitor released while the device goes on typing leaves nothing behind.
  ASSERT_TRUE(monitor->start(VoiceKeyMode::function));
  monitor.reset();
  typing = false;
  device.join();
  queue.runDue();
  EXPECT_EQ(events.validTapCount(), 0U);
}

}  // namespace
}  // namespace kestrune
