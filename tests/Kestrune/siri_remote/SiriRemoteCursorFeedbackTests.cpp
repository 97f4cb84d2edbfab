// The touch feedback overlay's presentations as values, its page directions by raw value, and
// the controller as it is made: every field at its initial value.

#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackState.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

using State = SiriRemoteCursorFeedbackState;
using PageDirection = State::PageDirection;

TEST(SiriRemoteCursorFeedbackState, PresentationsAreEqualOnlyInKindAndEveryValue) {
  EXPECT_EQ(State::pointer(1), State::pointer(1));
  EXPECT_NE(State::pointer(1), State::pointer(2));
  EXPECT_EQ(State::scroll(PageDirection::up, 2, 1), State::scroll(PageDirection::up, 2, 1));
  EXPECT_NE(State::scroll(PageDirection::up, 2, 1), State::scroll(PageDirection::down, 2, 1));
  EXPECT_NE(State::scroll(PageDirection::up, 2, 1), State::scroll(PageDirection::up, 3, 1));
  EXPECT_NE(State::scroll(PageDirection::up, 2, 1), State::scroll(PageDirection::up, 2, 2));
  // A pointer never equals a scroll, whatever their scales.
  for (PageDirection direction : lumaro::allCases<PageDirection>()) {
    EXPECT_NE(State::pointer(1), State::scroll(direction, 1, 1));
  }
  EXPECT_EQ(State{}, State{});
}

TEST(SiriRemoteCursorFeedbackState, PageDirectionsDecodeByExactRawValue) {
  lumaro::test::expectSoundRawValueTable<PageDirection>();
  EXPECT_EQ(lumaro::fromRaw<PageDirection>("up"), PageDirection::up);
  EXPECT_EQ(lumaro::fromRaw<PageDirection>("down"), PageDirection::down);
  EXPECT_EQ(lumaro::fromRaw<PageDirection>("Up"), std::nullopt);
}

TEST(SiriRemoteCursorFeedbackController, StartsHiddenWithThePointerRingAndNothingHovered) {
  const SiriRemoteCursorFeedbackController controller;
  const SiriRemoteCursorFeedbackViewState::Frame frame{0, 0, 104, 104};
  EXPECT_EQ(controller.view().frame, frame);
  EXPECT_EQ(controller.view().presentation, State::pointer(1.0));
  EXPECT_FALSE(controller.hideWorkItem());
  EXPECT_EQ(controller.lastRenderUptime(), lumaro::uptimeAt(lumaro::Duration::zero()));
  EXPECT_FALSE(controller.isFeedbackVisible());
  EXPECT_FALSE(controller.interactionState().canConsumeOK);
  EXPECT_FALSE(controller.hoveredElement());
  EXPECT_EQ(controller.hoveredElementDepth(), 0);
  EXPECT_FALSE(controller.hoveredOwnWindow());
  EXPECT_FALSE(controller.hoveredCursorLocation());
}

}  // namespace
}  // namespace kestrune
