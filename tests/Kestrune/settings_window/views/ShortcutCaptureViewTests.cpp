// The invisible recording field on the simulated input session, the real event-tap thread and a
// virtual main queue: it records from its first showing, delivers a capture to the handler of
// the moment recording started and a start failure to the handler of the moment it arrives,
// never restarts, and stops the tap when it goes.

#include "Kestrune/settings_window/views/ShortcutCaptureView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimInputSession.h"

namespace kestrune {
namespace {

using lumaro::platform::EventField;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using Failure = ShortcutCaptureStartFailure;

InputEvent keyDown(std::uint16_t keyCode, std::uint64_t flags) {
  InputEvent event;
  event.type = EventType::keyDown;
  event.flags = flags;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  return event;
}

class ShortcutCaptureViewTest : public ::testing::Test {
 protected:
  // A field whose handlers record under `name`.
  std::unique_ptr<ShortcutCaptureView> makeField(const std::string& name) {
    auto field = std::make_unique<ShortcutCaptureView>(
        ShortcutCaptureMonitor::Dependencies{session, runLoop, queue, accessibility},
        captureInto(name), failureInto(name));
    return field;
  }
  ShortcutCaptureView::CaptureHandler captureInto(std::string name) {
    return [this, name](CustomKeyboardShortcut) { calls.push_back(name + " captured"); };
  }
  ShortcutCaptureView::FailureHandler failureInto(std::string name) {
    return [this, name](Failure failure) {
      calls.push_back(
          name + (failure == Failure::accessibilityPermissionRequired ? " untrusted" : " no tap"));
    };
  }

  lumaro::ScopedLogCapture logCapture;
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession session;
  lumaro::platform::SimAccessibility accessibility;
  EventTapRunLoop runLoop;
  std::vector<std::string> calls;
};

TEST_F(ShortcutCaptureViewTest, RecordsFromItsShowingForTheHandlerOfThatMomentUntilItGoes) {
  auto field = makeField("first");
  EXPECT_EQ(session.validTapCount(), 0u);
  field->show();
  EXPECT_TRUE(field->isMonitoring());
  EXPECT_EQ(session.validTapCount(), 1u);

  // New handlers neither restart recording nor take the capture.
  field->setHandlers(captureInto("second"), failureInto("second"));
  field->hide();
  field->show();
  EXPECT_EQ(session.validTapCount(), 1u);
  const std::uint64_t command = ModifierFlags::command.rawValue;
  EXPECT_FALSE(session.injectNativeEvent(keyDown(8, command)));
  queue.runDue();
  EXPECT_EQ(calls, std::vector<std::string>{"first captured"});
  // Later presses are still swallowed while the field stays.
  EXPECT_FALSE(session.injectNativeEvent(keyDown(0, 0)));

  field.reset();
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_TRUE(session.injectNativeEvent(keyDown(0, 0)));
  queue.runDue();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ShortcutCaptureViewTest, AStartFailureArrivesLaterForTheHandlerInForceThenAndOnlyOnce) {
  accessibility.setTrusted(false);
  auto field = makeField("first");
  field->show();
  EXPECT_FALSE(field->isMonitoring());
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_TRUE(calls.empty());
  field->setHandlers(captureInto("second"), failureInto("second"));
  queue.runDue();
  EXPECT_EQ(calls, std::vector<std::string>{"second untrusted"});
  // No retry: showing again records nothing.
  field->hide();
  field->show();
  queue.runDue();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_EQ(accessibility.trustPromptCount(), 0);
}

TEST_F(ShortcutCaptureViewTest, AFieldGoneBeforeItsFailureArrivesCallsNothing) {
  session.failTapCreation(lumaro::platform::EventTapLocation::session, true);
  auto field = makeField("first");
  field->show();
  field.reset();
  queue.runDue();
  EXPECT_TRUE(calls.empty());

  auto next = makeField("next");
  next->show();
  queue.runDue();
  EXPECT_EQ(calls, std::vector<std::string>{"next no tap"});
}

}  // namespace
}  // namespace kestrune
