// The uinput session over /dev/uinput as umockdev plays it: the device it makes, the table of
// posts as the device is written, what it cannot do, and a device that stops taking writes. The
// machine's own /dev/uinput is never opened here: a device made there would type into whatever
// session the machine runs.

#include "Platform/events/linux/UinputInputSession.h"

#include <linux/uinput.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/Platform/events/PostTable.h"
#include "tests/support/uinput/UinputMock.h"

namespace lumaro::platform {
namespace {

class UinputInputSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!mock_.available()) {
      GTEST_SKIP() << mock_.skipReason();
    }
    session_ = UinputInputSession::open(test::UinputMock::kDevicePath);
    ASSERT_NE(session_, nullptr);
  }

  test::UinputMock mock_;
  std::unique_ptr<UinputInputSession> session_;
};

TEST_F(UinputInputSessionTest, makesOneKeyboardAndWheelDeviceWhenItStarts) {
  const auto requests = mock_.requests();
  for (const unsigned long request :
       {static_cast<unsigned long>(UI_SET_EVBIT), static_cast<unsigned long>(UI_SET_KEYBIT),
        static_cast<unsigned long>(UI_SET_RELBIT), static_cast<unsigned long>(UI_DEV_SETUP),
        static_cast<unsigned long>(UI_DEV_CREATE)}) {
    EXPECT_NE(std::ranges::find(requests, request), requests.end()) << std::hex << request;
  }
  EXPECT_EQ(requests.back(), static_cast<unsigned long>(UI_DEV_CREATE));
  EXPECT_EQ(mock_.takeEvents(), std::vector<std::string>{});
}

TEST_F(UinputInputSessionTest, eachPostIsWrittenAsItsKeysButtonsAndWheelSteps) {
  for (const auto& postCase : post_table::postCases()) {
    SCOPED_TRACE(postCase.name);
    for (const auto& event : postCase.events) {
      EXPECT_TRUE(session_->post(EventTapLocation::hid, event));
    }
    EXPECT_EQ(mock_.takeEvents(), postCase.uinputEvents);
  }
}

TEST_F(UinputInputSessionTest, theDeviceCannotWatchOrPointAndReleasesWhatItHoldsWhenItEnds) {
  EXPECT_FALSE(session_->post(EventTapLocation::hid, post_table::flagsChanged(63, 0x800000)));
  EXPECT_FALSE(
      session_->post(EventTapLocation::hid, makeMouseEvent(EventType::mouseMoved, {10, 10}, 0)));
  EXPECT_EQ(session_->createTap(EventTapLocation::hid, EventTapOptions::listenOnly,
                                eventMaskBit(EventType::flagsChanged),
                                [](std::uint32_t, InputEvent&) { return EventTapVerdict::pass; }),
            nullptr);
  // Right command held: the flags state is what the device holds.
  ASSERT_TRUE(session_->post(EventTapLocation::hid, post_table::flagsChanged(54, 0x100010)));
  EXPECT_EQ(session_->flagsState(EventSourceState::hidSystemState), 0x100010U);
  mock_.takeEvents();
  session_.reset();
  EXPECT_EQ(mock_.takeEvents(), (std::vector<std::string>{"KEY 126 0", "SYN"}));
  EXPECT_EQ(mock_.requests().back(), static_cast<unsigned long>(UI_DEV_DESTROY));
}

TEST_F(UinputInputSessionTest, aDeviceThatStopsTakingWritesFailsThePost) {
  mock_.failWrites(true);
  EXPECT_FALSE(session_->post(EventTapLocation::hid, makeKeyboardEvent(0, true)));
  mock_.failWrites(false);
  EXPECT_TRUE(session_->post(EventTapLocation::hid, makeKeyboardEvent(0, false)));
}

TEST(UinputRealDeviceTest, theMachinesOwnNodeIsLeftAlone) {
  GTEST_SKIP() << "a device made at the machine's own /dev/uinput would type into the session "
                  "the machine runs; the tests use umockdev's node only";
}

}  // namespace
}  // namespace lumaro::platform
