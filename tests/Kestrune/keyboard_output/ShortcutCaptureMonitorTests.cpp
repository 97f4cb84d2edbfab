#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimInputSession.h"

namespace kestrune {
namespace {

using lumaro::platform::EventField;
using lumaro::platform::EventTapLocation;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using Shortcuts = std::vector<CustomKeyboardShortcut>;

constexpr std::uint64_t kCommandHeldLeft =
    ModifierFlags::command.rawValue | ModifierFlags::leftCommand.rawValue;

InputEvent captureKeyDown(std::uint16_t keyCode, std::uint64_t flags = 0, bool autorepeat = false) {
  InputEvent event;
  event.type = EventType::keyDown;
  event.flags = flags;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  if (autorepeat) {
    event.setIntegerValue(EventField::keyboardAutorepeat, 1);
  }
  return event;
}

// Press and release look alike: the monitor tells them apart by what it counts as held.
InputEvent captureModifierKey(std::uint16_t keyCode, std::uint64_t flags = 0) {
  InputEvent event;
  event.type = EventType::flagsChanged;
  event.flags = flags;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  return event;
}

// A capture monitor on the simulated session and the real event-tap thread, delivering its
// results on a virtual main queue that the test drains.
class ShortcutCaptureMonitorTest : public ::testing::Test {
 protected:
  std::unique_ptr<ShortcutCaptureMonitor> makeMonitor(
      ShortcutCaptureMonitor::Options options = {}) {
    return std::make_unique<ShortcutCaptureMonitor>(
        ShortcutCaptureMonitor::Dependencies{session, runLoop, queue, accessibility},
        [this](CustomKeyboardShortcut shortcut) { captured.push_back(std::move(shortcut)); },
        std::move(options));
  }
  // True when the event reached the focused application.
  bool passes(const InputEvent& event) { return session.injectNativeEvent(event); }
  Shortcuts delivered() {
    queue.runDue();
    return captured;
  }

  lumaro::ScopedLogCapture logCapture;
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession session;
  lumaro::platform::SimAccessibility accessibility;
  EventTapRunLoop runLoop;
  Shortcuts captured;
  std::unique_ptr<ShortcutCaptureMonitor> monitor = makeMonitor();
};

TEST_F(ShortcutCaptureMonitorTest, CapturesTheFirstKeyDownWithItsModifiersAndSwallowsTheRest) {
  ASSERT_TRUE(monitor->start());
  EXPECT_FALSE(passes(captureModifierKey(55, kCommandHeldLeft)));
  EXPECT_FALSE(passes(captureKeyDown(8, kCommandHeldLeft, /*autorepeat=*/true)));
  EXPECT_EQ(delivered(), Shortcuts{});
  EXPECT_FALSE(passes(captureKeyDown(8, kCommandHeldLeft)));
  EXPECT_FALSE(passes(captureModifierKey(55)));  // Command's release after the capture
  EXPECT_FALSE(passes(captureKeyDown(0)));
  InputEvent keyUp = captureKeyDown(8);
  keyUp.type = EventType::keyUp;
  EXPECT_TRUE(passes(keyUp));  // key ups are not tapped
  EXPECT_EQ(delivered(), (Shortcuts{CustomKeyboardShortcut{8, kCommandHeldLeft, "C"}}));
  EXPECT_EQ(
      logCapture.linesStartingWith("SHORTCUT CAPTURE"),
      std::vector<std::string>{"SHORTCUT CAPTURE phase=resolved result=captured main_thread=true"});
}

TEST_F(ShortcutCaptureMonitorTest, LoneModifierKeysAreCapturedBySideWithoutALine) {
  const struct {
    const char* name;
    std::uint16_t keyCode;
    CustomKeyboardShortcut expected;
  } cases[] = {
      {"left command", 55, {55, ModifierFlags::command.rawValue, "Left Command"}},
      {"right command", 54, {54, ModifierFlags::command.rawValue, "Right Command"}},
      {"function", 63, {63, ModifierFlags::function.rawValue, "Fn"}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    captured.clear();
    ASSERT_TRUE(monitor->start());
    EXPECT_FALSE(passes(captureModifierKey(entry.keyCode)));
    EXPECT_FALSE(passes(captureModifierKey(entry.keyCode)));
    const Shortcuts shortcuts = delivered();
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_EQ(shortcuts[0].keyCode, entry.expected.keyCode);
    EXPECT_EQ(shortcuts[0].modifierFlagsRawValue, entry.expected.modifierFlagsRawValue);
    monitor->stop();
  }
  EXPECT_EQ(logCapture.linesStartingWith("SHORTCUT CAPTURE"), std::vector<std::string>{});
}

TEST_F(ShortcutCaptureMonitorTest, AModifierChordCapturesNothingUntilALoneModifierFollows) {
  ASSERT_TRUE(monitor->start());
  for (std::uint16_t keyCode : {55, 56, 55, 56}) {
    EXPECT_FALSE(passes(captureModifierKey(keyCode)));
  }
  EXPECT_EQ(delivered(), Shortcuts{});
  EXPECT_FALSE(passes(captureModifierKey(58)));
  EXPECT_FALSE(passes(captureModifierKey(58)));
  EXPECT_EQ(delivered(), Shortcuts{shortcut(StandaloneKeyboardModifier::leftOption)});
}

TEST_F(ShortcutCaptureMonitorTest, ModifierHeldAtStartCountsItsReleaseAsAPress) {
  ASSERT_TRUE(monitor->start());
  EXPECT_FALSE(passes(captureModifierKey(60)));  // released: taken for a press
  EXPECT_EQ(delivered(), Shortcuts{});
  EXPECT_FALSE(passes(captureModifierKey(60, ModifierFlags::shift.rawValue)));
  EXPECT_EQ(delivered(), Shortcuts{shortcut(StandaloneKeyboardModifier::rightShift)});
}

TEST_F(ShortcutCaptureMonitorTest, OtherFlagChangesAndMarkedEventsPass) {
  ASSERT_TRUE(monitor->start());
  EXPECT_TRUE(passes(captureModifierKey(57, ModifierFlags::capsLock.rawValue)));
  EXPECT_TRUE(passes(captureModifierKey(200)));
  InputEvent own = captureKeyDown(0);
  markAsApplicationEvent(own);
  EXPECT_TRUE(passes(own));
  EXPECT_FALSE(passes(captureKeyDown(1)));
  EXPECT_TRUE(passes(own));  // also after the capture
  EXPECT_EQ(delivered().size(), 1u);
}

TEST_F(ShortcutCaptureMonitorTest, StartFailuresCreateNothing) {
  accessibility.setTrusted(false);
  EXPECT_EQ(monitor->start(),
            lumaro::unexpected(ShortcutCaptureStartFailure::accessibilityPermissionRequired));
  EXPECT_EQ(session.validTapCount(), 0u);
  accessibility.setTrusted(true);

  session.failTapCreation(EventTapLocation::session, true);
  EXPECT_EQ(monitor->start(), lumaro::unexpected(ShortcutCaptureStartFailure::eventTapUnavailable));
  session.failTapCreation(EventTapLocation::session, false);

  session.failLoopSourceCreation(true);
  EXPECT_EQ(monitor->start(), lumaro::unexpected(ShortcutCaptureStartFailure::eventTapUnavailable));
  session.failLoopSourceCreation(false);
  EXPECT_EQ(session.validTapCount(), 0u);

  std::promise<void> release;
  ASSERT_TRUE(runLoop.thread().post([gate = release.get_future().share()] { gate.wait(); }));
  EXPECT_EQ(monitor->start(), lumaro::unexpected(ShortcutCaptureStartFailure::eventTapUnavailable));
  release.set_value();
  EXPECT_EQ(logCapture.linesStartingWith("EVENT TAP phase=failed action=activate").size(), 1u);
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_EQ(session.validTapCount(), 0u);
}

TEST_F(ShortcutCaptureMonitorTest, StartOnARunningMonitorKeepsItsTapAndStopIsHarmless) {
  monitor->stop();
  ASSERT_TRUE(monitor->start());
  EXPECT_FALSE(passes(captureKeyDown(1)));
  ASSERT_TRUE(monitor->start());  // keeps the captured run
  EXPECT_EQ(session.validTapCount(), 1u);
  EXPECT_FALSE(passes(captureKeyDown(2)));
  EXPECT_EQ(delivered().size(), 1u);
  monitor->stop();
  monitor->stop();
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_TRUE(passes(captureKeyDown(3)));
}

TEST_F(ShortcutCaptureMonitorTest, DisabledTapIsReenabledSilently) {
  ASSERT_TRUE(monitor->start());
  session.disableTaps(EventType::tapDisabledByTimeout);
  ASSERT_TRUE(runLoop.performAndWait(std::chrono::seconds(2), [] {}));
  EXPECT_FALSE(passes(captureKeyDown(1)));
  EXPECT_EQ(logCapture.lines(), std::vector<std::string>{});
}

TEST_F(ShortcutCaptureMonitorTest, FailedCopyLetsTheKeyPassAndCaptureStaysArmed) {
  ASSERT_TRUE(monitor->start());
  session.failEventCopies(true);
  EXPECT_TRUE(passes(captureKeyDown(1)));
  session.failEventCopies(false);
  EXPECT_FALSE(passes(captureKeyDown(2)));
  EXPECT_EQ(delivered(), (Shortcuts{CustomKeyboardShortcut{2, 0, "D"}}));
}

TEST_F(ShortcutCaptureMonitorTest, FailedConversionIsLoggedAndStaysCaptured) {
  ASSERT_TRUE(monitor->start());
  session.failKeyEventReading(true);
  EXPECT_FALSE(passes(captureKeyDown(1)));
  EXPECT_EQ(delivered(), Shortcuts{});
  EXPECT_EQ(
      logCapture.linesStartingWith("SHORTCUT CAPTURE"),
      std::vector<std::string>{"SHORTCUT CAPTURE phase=failed reason=event_conversion_failed"});
  session.failKeyEventReading(false);
  EXPECT_FALSE(passes(captureKeyDown(2)));
  EXPECT_EQ(delivered(), Shortcuts{});
}

TEST_F(ShortcutCaptureMonitorTest, InjectedServicesDecideTrustShortcutAndDelivery) {
  std::vector<std::function<void()>> dispatched;
  bool trusted = false;
  monitor = makeMonitor(
      {.makeShortcut =
           [](const KeyEvent& event) {
             return CustomKeyboardShortcut{event.keyCode, 0,
                                           "made:" + event.charactersIgnoringModifiers};
           },
       .accessibilityTrusted = [&trusted] { return trusted; },
       .dispatchCallback =
           [&dispatched](std::function<void()> work) { dispatched.push_back(std::move(work)); }});
  EXPECT_FALSE(monitor->start());
  trusted = true;
  ASSERT_TRUE(monitor->start());
  EXPECT_FALSE(passes(captureKeyDown(12)));
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(delivered(), Shortcuts{});
  monitor->stop();  // a result already dispatched still arrives
  std::thread([&dispatched] { dispatched[0](); }).join();
  EXPECT_EQ(captured, (Shortcuts{CustomKeyboardShortcut{12, 0, "made:q"}}));
  EXPECT_EQ(logCapture.linesStartingWith("SHORTCUT CAPTURE"),
            std::vector<std::string>{
                "SHORTCUT CAPTURE phase=resolved result=captured main_thread=false"});
}

// A tap callback still running when the monitor goes away (its release fell back on the
// calling thread) finishes on state the monitor no longer owns.
TEST(ShortcutCaptureMonitorLifetimeTest, CallbackOutlivingTheMonitorTouchesNothingOfIt) {
  lumaro::ScopedLogCapture logCapture;
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession session;
  lumaro::platform::SimAccessibility accessibility;
  EventTapRunLoop runLoop;
  std::promise<void> entered;
  std::promise<void> release;
  auto gate = release.get_future().share();
  auto monitor = std::make_unique<ShortcutCaptureMonitor>(
      ShortcutCaptureMonitor::Dependencies{session, runLoop, queue, accessibility},
      [](CustomKeyboardShortcut) {},
      ShortcutCaptureMonitor::Options{.makeShortcut = {},
                                      .accessibilityTrusted = {},
                                      .dispatchCallback = [&entered, gate](std::function<void()>) {
                                        entered.set_value();
                                        gate.wait();
                                      }});
  ASSERT_TRUE(monitor->start());
  std::thread typing([&session] { session.injectNativeEvent(captureKeyDown(1)); });
  entered.get_future().wait();
  monitor.reset();
  release.set_value();
  typing.join();
  EXPECT_EQ(logCapture.linesStartingWith("EVENT TAP phase=timed_out action=release").size(), 1u);
  EXPECT_TRUE(session.injectNativeEvent(captureKeyDown(2)));
}

}  // namespace
}  // namespace kestrune
