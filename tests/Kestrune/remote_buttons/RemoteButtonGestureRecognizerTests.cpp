#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/json/JsonText.h"

namespace kestrune {
namespace {

using Recognizer = RemoteButtonGestureRecognizer;
using Command = Recognizer::Command;
using Commands = std::vector<Command>;
using T = ButtonTrigger;
constexpr RemoteButton kOk = RemoteButton::ok;

TEST(RemoteButtonGestureRecognizer, SingleClickWithoutOtherBindingsFiresOnRelease) {
  Recognizer recognizer;
  EXPECT_EQ(recognizer.press(kOk, false, false), Commands{});
  EXPECT_EQ(recognizer.release(kOk), Commands{Command::trigger(kOk, T::singleClick)});
  EXPECT_TRUE(recognizer.states.empty());
}

TEST(RemoteButtonGestureRecognizer, DoubleClickInsideTheWindow) {
  Recognizer recognizer;
  EXPECT_EQ(recognizer.press(kOk, true, true), Commands{Command::scheduleLongPressTimeout(kOk)});
  EXPECT_EQ(recognizer.release(kOk), (Commands{Command::cancelLongPressTimeout(kOk),
                                               Command::scheduleDoubleClickTimeout(kOk)}));
  EXPECT_TRUE(recognizer.states.at(kOk).waitingForSecondPress);
  EXPECT_EQ(recognizer.press(kOk, true, true), (Commands{Command::cancelDoubleClickTimeout(kOk),
                                                         Command::scheduleLongPressTimeout(kOk)}));
  // A double-click expiry during the second press changes nothing.
  EXPECT_EQ(recognizer.doubleClickTimedOut(kOk), Commands{});
  EXPECT_EQ(recognizer.release(kOk), (Commands{Command::cancelLongPressTimeout(kOk),
                                               Command::trigger(kOk, T::doubleClick)}));
  EXPECT_TRUE(recognizer.states.empty());
}

TEST(RemoteButtonGestureRecognizer, SingleClickAfterTheWindowWhenADoubleClickIsBound) {
  Recognizer recognizer;
  EXPECT_EQ(recognizer.press(kOk, true, false), Commands{});
  EXPECT_EQ(recognizer.release(kOk), Commands{Command::scheduleDoubleClickTimeout(kOk)});
  // A late release or long-press expiry while waiting does nothing.
  EXPECT_EQ(recognizer.release(kOk), Commands{});
  EXPECT_EQ(recognizer.longPressTimedOut(kOk), Commands{});
  EXPECT_EQ(recognizer.doubleClickTimedOut(kOk), Commands{Command::trigger(kOk, T::singleClick)});
  EXPECT_TRUE(recognizer.states.empty());
  // The next press outside the window starts a new gesture.
  EXPECT_EQ(recognizer.press(kOk, true, false), Commands{});
  EXPECT_FALSE(recognizer.states.at(kOk).isSecondPress);
}

TEST(RemoteButtonGestureRecognizer, LongPressFiresWhileDownAndTheReleaseEndsSilently) {
  for (bool secondPress : {false, true}) {
    SCOPED_TRACE(secondPress ? "second press" : "first press");
    Recognizer recognizer;
    recognizer.press(kOk, true, true);
    if (secondPress) {
      recognizer.release(kOk);
      recognizer.press(kOk, true, true);
    }
    EXPECT_EQ(recognizer.longPressTimedOut(kOk), Commands{Command::trigger(kOk, T::longPress)});
    EXPECT_TRUE(recognizer.states.at(kOk).longPressTriggered);
    EXPECT_EQ(recognizer.release(kOk), Commands{Command::cancelLongPressTimeout(kOk)});
    EXPECT_TRUE(recognizer.states.empty());
    EXPECT_EQ(recognizer.doubleClickTimedOut(kOk), Commands{});
  }
}

TEST(RemoteButtonGestureRecognizer, TheFirstPressFixesWhatTheGestureRecognises) {
  Recognizer recognizer;
  recognizer.press(kOk, true, true);
  recognizer.release(kOk);
  // New arguments on the second press are ignored: the long press is still recognised.
  EXPECT_EQ(
      recognizer.press(kOk, false, false),
      (Commands{Command::cancelDoubleClickTimeout(kOk), Command::scheduleLongPressTimeout(kOk)}));
  // Without a long-press binding, a stray expiry does nothing.
  Recognizer plain;
  plain.press(kOk, false, false);
  EXPECT_EQ(plain.longPressTimedOut(kOk), Commands{});
  EXPECT_FALSE(plain.states.at(kOk).longPressTriggered);
}

TEST(RemoteButtonGestureRecognizer, StrayEdgesAndButtonsAreIndependent) {
  Recognizer recognizer;
  EXPECT_EQ(recognizer.release(kOk), Commands{});
  EXPECT_EQ(recognizer.longPressTimedOut(kOk), Commands{});
  EXPECT_EQ(recognizer.doubleClickTimedOut(kOk), Commands{});
  EXPECT_TRUE(recognizer.states.empty());

  recognizer.press(kOk, false, true);
  EXPECT_EQ(recognizer.press(kOk, false, true), Commands{});  // a press while down
  EXPECT_EQ(recognizer.press(RemoteButton::back, false, false), Commands{});
  EXPECT_EQ(recognizer.release(RemoteButton::back),
            Commands{Command::trigger(RemoteButton::back, T::singleClick)});
  EXPECT_EQ(recognizer.release(kOk), (Commands{Command::cancelLongPressTimeout(kOk),
                                               Command::trigger(kOk, T::singleClick)}));

  // Emptying the states forgets a gesture in progress.
  recognizer.press(kOk, true, false);
  recognizer.release(kOk);
  recognizer.states.clear();
  EXPECT_EQ(recognizer.doubleClickTimedOut(kOk), Commands{});
}

TEST(RemoteButtonPhase, RawValues) {
  EXPECT_EQ(*lumaro::json::encodeText(RemoteButtonPhase::release), R"("release")");
  EXPECT_EQ(*lumaro::json::decodeText<RemoteButtonPhase>(R"("press")"), RemoteButtonPhase::press);
  EXPECT_FALSE(lumaro::json::decodeText<RemoteButtonPhase>(R"("down")"));
}

}  // namespace
}  // namespace kestrune
