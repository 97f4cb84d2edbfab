#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/json/JsonText.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using M = XiaomiRemoteModel;
using Step = RemoteButtonGestureLearningStep;
using B = RemoteButton;

// One recorded edge: press or release at a time, of the run's button and model unless given.
struct Edge {
  RemoteButtonPhase phase;
  std::int64_t at;
  B button = B::ok;
  M model = M::rc003;
};
Edge press(std::int64_t at, B button = B::ok, M model = M::rc003) {
  return {RemoteButtonPhase::press, at, button, model};
}
Edge release(std::int64_t at, B button = B::ok, M model = M::rc003) {
  return {RemoteButtonPhase::release, at, button, model};
}

// Feeds the edges in order; returns the result of the last one, failing if an earlier edge
// returned a result.
std::optional<RemoteButtonGestureLearningResult> feed(RemoteButtonGestureLearner& learner,
                                                      const std::vector<Edge>& edges) {
  std::optional<RemoteButtonGestureLearningResult> result;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    EXPECT_FALSE(result) << "a result before the last edge";
    result = learner.handle(edges[i].phase, edges[i].button, edges[i].model, edges[i].at);
  }
  return result;
}

// Single click 120 ms; double click with a gap of 210 ms.
const std::vector<Edge> kClicks = {press(0),      release(120), press(1000),
                                   release(1080), press(1290),  release(1370)};

TEST(RemoteButtonGestureLearner, LearnsFromARecordedRun) {
  auto learner = RemoteButtonGestureLearner::startingRun(M::rc003);
  EXPECT_TRUE(learner.status.isActive());
  EXPECT_EQ(learner.status.button, std::nullopt);

  EXPECT_FALSE(feed(learner, {press(0)}));
  EXPECT_EQ(learner.status.button, B::ok);
  EXPECT_FALSE(feed(learner, {release(120)}));
  EXPECT_EQ(learner.status.step, Step::doubleClick);
  EXPECT_EQ(learner.status.singleClickMilliseconds, 120);
  EXPECT_FALSE(feed(learner, {press(1000), release(1080), press(1290)}));
  EXPECT_EQ(learner.status.doubleClickMilliseconds, 210);
  EXPECT_FALSE(feed(learner, {release(1370)}));
  EXPECT_EQ(learner.status.step, Step::longPress);

  const auto result = feed(learner, {press(2000), release(2620)});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (RemoteButtonGestureLearningResult{120, 210, 620, {250, 600, 200}, true}));
  EXPECT_TRUE(result->suggestedTiming.isValid());
  EXPECT_EQ(learner.status.step, Step::complete);
  EXPECT_FALSE(learner.status.isActive());
  EXPECT_EQ(learner.status.longPressMilliseconds, 620);
  EXPECT_TRUE(learner.status.adjustedToAllowedRange);
  // Complete: further edges change nothing.
  const auto completed = learner;
  EXPECT_FALSE(feed(learner, {press(3000), release(3700)}));
  EXPECT_EQ(learner, completed);

  learner.cancel();
  EXPECT_EQ(learner, RemoteButtonGestureLearner{});
  EXPECT_EQ(learner.status.step, Step::idle);
}

TEST(RemoteButtonGestureLearner, SkipsBouncesAndShortLongPresses) {
  auto learner = RemoteButtonGestureLearner::startingRun(M::rc003);
  // A second press 10 ms after the first release is a bounce, and its release is not counted.
  feed(learner, {press(0), release(100), press(1000), release(1080), press(1090)});
  EXPECT_EQ(learner.status.discardedDoubleClickEdges, 1);
  EXPECT_EQ(learner.status.doubleClickMilliseconds, std::nullopt);
  feed(learner, {release(1100)});
  EXPECT_EQ(learner.status.step, Step::doubleClick);
  // The gap is measured again from the same first release.
  feed(learner, {press(1340), release(1400)});
  EXPECT_EQ(learner.status.doubleClickMilliseconds, 260);
  EXPECT_EQ(learner.status.step, Step::longPress);

  // 149 ms is too short; 150 ms completes, raised to the shortest long-press time.
  EXPECT_FALSE(feed(learner, {press(2000), release(2149)}));
  EXPECT_EQ(learner.status.discardedLongPressEdges, 1);
  EXPECT_EQ(learner.status.step, Step::longPress);
  const auto result = feed(learner, {press(3000), release(3150)});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (RemoteButtonGestureLearningResult{100, 260, 150, {300, 300, 150}, true}));
  EXPECT_EQ(learner.status.discardedLongPressEdges, 1);
  EXPECT_EQ(learner.status.discardedDoubleClickEdges, 1);
}

TEST(RemoteButtonGestureLearner, Suggestions) {
  struct Case {
    std::int64_t single, gap, length;
    RemoteButtonGestureTiming timing;
    bool adjusted;
  };
  const Case cases[] = {
      {120, 210, 620, {250, 600, 200}, true},
      {100, 200, 600, {200, 600, 150}, false},  // already on the grid
      {0, 600, 1234, {500, 1000, 50}, true},
      {49, 20, 1000, {150, 1000, 100}, true},
      {51, 20, 1049, {150, 1000, 150}, true},
      {300, 151, 299, {200, 300, 350}, true},
      {1, 500, 300, {500, 300, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.single << "/" << c.gap << "/" << c.length);
    auto learner = RemoteButtonGestureLearner::startingRun(M::rc001);
    const auto result = feed(
        learner, {press(10'000, B::ok, M::rc001), release(10'000 + c.single, B::ok, M::rc001),
                  press(20'000, B::ok, M::rc001), release(20'050, B::ok, M::rc001),
                  press(20'050 + c.gap, B::ok, M::rc001), release(20'100 + c.gap, B::ok, M::rc001),
                  press(30'000, B::ok, M::rc001), release(30'000 + c.length, B::ok, M::rc001)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->suggestedTiming, c.timing);
    EXPECT_EQ(result->adjustedToAllowedRange, c.adjusted);
    EXPECT_TRUE(result->suggestedTiming.isValid());
  }
}

TEST(RemoteButtonGestureLearner, IgnoresEdgesThatDoNotFit) {
  auto learner = RemoteButtonGestureLearner::startingRun(M::rc003);
  const auto fresh = learner;
  // A release first does not choose a button; another model's edges do not count.
  feed(learner, {release(5), press(10, B::ok, M::rc001), release(20, B::ok, M::rc001)});
  EXPECT_EQ(learner, fresh);

  feed(learner, {press(100, B::up)});
  EXPECT_EQ(learner.status.button, B::up);
  const auto chosen = learner;
  // After the first press, another button's edges change nothing.
  feed(learner, {press(110, B::down), release(150, B::down)});
  EXPECT_EQ(learner, chosen);

  // An idle learner ignores everything.
  RemoteButtonGestureLearner idle;
  EXPECT_FALSE(feed(idle, {press(0), release(100)}));
  EXPECT_EQ(idle, RemoteButtonGestureLearner{});

  // A release without a recorded press in the long-press step is ignored.
  auto waiting = RemoteButtonGestureLearner::startingRun(M::rc003);
  feed(waiting, kClicks);
  ASSERT_EQ(waiting.status.step, Step::longPress);
  const auto beforeLong = waiting;
  EXPECT_FALSE(feed(waiting, {release(2000)}));
  EXPECT_EQ(waiting, beforeLong);
}

TEST(RemoteButtonGestureLearner, StoredLearningAndAvailability) {
  const StoredButtonGestureLearning stored{120, 210, 620, 250, 600};
  auto restored = RemoteButtonGestureLearningStatus::restored(stored, M::appleSiriRemoteA2540);
  RemoteButtonGestureLearningStatus expected;
  expected.step = Step::complete;
  expected.model = M::appleSiriRemoteA2540;
  expected.singleClickMilliseconds = 120;
  expected.doubleClickMilliseconds = 210;
  expected.longPressMilliseconds = 620;
  EXPECT_EQ(restored, expected);

  const char* json = R"({"singleClickMilliseconds":120,"doubleClickMilliseconds":210,)"
                     R"("longPressMilliseconds":620,"suggestedDoubleClickMilliseconds":250,)"
                     R"("suggestedLongPressMilliseconds":600})";
  EXPECT_EQ(*lumaro::json::encodeText(stored), json);
  EXPECT_EQ(*lumaro::json::decodeText<StoredButtonGestureLearning>(json), stored);
  EXPECT_EQ(lumaro::json::decodeText<StoredButtonGestureLearning>(
                R"({"singleClickMilliseconds":120,"doubleClickMilliseconds":210,)"
                R"("longPressMilliseconds":620,"suggestedDoubleClickMilliseconds":250})")
                .error()
                .kind,
            DecodeErrorKind::keyNotFound);
  EXPECT_EQ(lumaro::json::decodeText<StoredButtonGestureLearning>(
                R"({"singleClickMilliseconds":"120","doubleClickMilliseconds":210,)"
                R"("longPressMilliseconds":620,"suggestedDoubleClickMilliseconds":250,)"
                R"("suggestedLongPressMilliseconds":600})")
                .error()
                .kind,
            DecodeErrorKind::typeMismatch);

  using A = RemoteButtonGestureLearningAvailability;
  EXPECT_EQ(A::make(M::unknown, true), (A{false, false}));
  EXPECT_EQ(A::make(std::nullopt, true), (A{false, false}));
  EXPECT_EQ(A::make(M::chromecastVoiceRemote, true), (A{true, true}));
  EXPECT_EQ(A::make(M::rc001, false), (A{true, false}));
}

}  // namespace
}  // namespace kestrune
