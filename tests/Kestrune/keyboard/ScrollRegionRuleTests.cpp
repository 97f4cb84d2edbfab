#include "Kestrune/keyboard/ScrollRegionRule.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

TEST(ScrollRegionRule, AcceptsOnlyFramesThatFitTheWindow) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    NormalizedAccessibilityFrame frame;
    bool valid;
  };
  const Case cases[] = {
      {"inside", {0.1, 0.2, 0.5, 0.5}, true},
      {"whole window", {0, 0, 1, 1}, true},
      {"right edge within tolerance", {0.5, 0, 0.50009, 1}, true},
      {"bottom edge within tolerance", {0, 0.25, 1, 0.7501}, true},
      {"right edge past tolerance", {0.5, 0, 0.5002, 1}, false},
      {"zero width", {0.1, 0.1, 0, 0.5}, false},
      {"negative height", {0.1, 0.1, 0.5, -0.1}, false},
      {"x before the window", {-0.01, 0.1, 0.5, 0.5}, false},
      {"y past the window", {0.1, 1.01, 0.1, 0.1}, false},
      {"width of 5", {0, 0, 5, 0.5}, false},
      {"infinite x", {kInfinity, 0, 0.1, 0.1}, false},
      {"NaN height", {0, 0, 0.1, kNan}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrollRegionRule::isValid(c.frame), c.valid);
  }
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

constexpr double kRuleNan = std::numeric_limits<double>::quiet_NaN();

TEST(ScrollRegionRule, PageChunksGrowWithTheRegionUpToThree) {
  const std::pair<double, int> cases[] = {
      {0, 1},   {-10, 1},    {kRuleNan, 1}, {std::numeric_limits<double>::infinity(), 1},
      {200, 1}, {266.67, 1}, {400, 2},      {700, 3},
      {800, 3}, {10000, 3},
  };
  for (const auto& [height, chunks] : cases) {
    SCOPED_TRACE(height);
    EXPECT_EQ(ScrollRegionRule::pageScrollChunks(height), chunks);
  }
}

TEST(ScrollRegionRule, NormalizesAgainstTheWindowAndNeedsAWindowWithArea) {
  const AccessibilityRect window{100, 50, 1000, 500};
  EXPECT_EQ(ScrollRegionRule::normalizedFrame({350, 100, 500, 250}, window),
            (NormalizedAccessibilityFrame{0.25, 0.1, 0.5, 0.5}));
  // Not clamped: an element past the window gives fractions outside 0...1.
  EXPECT_EQ(ScrollRegionRule::normalizedFrame({0, 50, 2000, 500}, window),
            (NormalizedAccessibilityFrame{-0.1, 0, 2, 1}));
  EXPECT_FALSE(ScrollRegionRule::normalizedFrame({0, 0, 10, 10}, {0, 0, 0, 500}));
  EXPECT_FALSE(ScrollRegionRule::normalizedFrame({0, 0, 10, 10}, {0, 0, 500, -1}));
}

// A 1200-point square window; a descriptor moved right by x points from the learned frame at the
// top left loses trunc(x / 10) of its 120 geometry points.
ScrollRegionDescriptor messagesArea(std::string identifier, std::string context, double x = 0,
                                    std::string role = "AXScrollArea") {
  return {std::move(role),
          std::move(identifier),
          std::move(context),
          {x, 0, 600, 600},
          {0, 0, 1200, 1200}};
}

ScrollRegionTarget learnedMessages(std::string identifier, std::string context,
                                   bool withFrame = true) {
  ScrollRegionTarget target;
  target.role = "AXScrollArea";
  target.identifier = std::move(identifier);
  target.context = std::move(context);
  if (withFrame) {
    target.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 0.5, 0.5};
  }
  return target;
}

TEST(ScrollRegionRule, MatchesTheLearnedAreaOnlyWhenItClearlyWins) {
  const std::string tokenContext = "AXScrollArea:messages AXGroup:chat AXSplitGroup";
  // Shares five of its six tokens with the learned context: 90 points.
  const std::string scannedContext = "AXWindow AXSplitGroup AXGroup:chat AXScrollArea:messages";
  using Failed = ScrollRegionMatchFailed;
  using Matched = ScrollRegionMatched;
  const ScrollPageOutcome mismatch = ScrollPageOutcome::regionMismatch;
  struct Case {
    const char* name;
    std::vector<ScrollRegionDescriptor> descriptors;
    ScrollRegionTarget recorded;
    ScrollRegionMatch expected;
  };
  const Case cases[] = {
      {"no descriptors", {}, learnedMessages("messages", "ctx"), Failed{mismatch}},
      {"one eligible by identifier, trimmed and in any case",
       {messagesArea("other", "", 900), messagesArea(" Messages\n", "", 900)},
       learnedMessages("messages", "x"),
       Matched{1}},
      {"exact contexts 39 apart",
       {messagesArea("", "A B"), messagesArea("", "a b", 395)},
       learnedMessages("", "a b"),
       Failed{ScrollPageOutcome::ambiguous}},
      {"exact contexts 40 apart",
       {messagesArea("", "a b", 405), messagesArea("", "A B")},
       learnedMessages("", "a b"),
       Matched{1}},
      {"two equal best scores",
       {messagesArea("id", ""), messagesArea("id", "")},
       learnedMessages("id", ""),
       Failed{ScrollPageOutcome::ambiguous}},
      {"role differing in case only",
       {messagesArea("messages", "a b", 0, "AXScrollarea")},
       learnedMessages("messages", "a b"),
       Failed{mismatch}},
      {"two empty identifiers and contexts",
       {messagesArea("", "", 1200)},
       learnedMessages("", ""),
       Failed{mismatch}},
      {"token overlap without a learned frame",
       {messagesArea("", scannedContext)},
       learnedMessages("", tokenContext, false),
       Failed{mismatch}},
      {"token overlap with 30 points of geometry",
       {messagesArea("", scannedContext, 905)},
       learnedMessages("", tokenContext),
       Matched{0}},
      {"token overlap with 29 points of geometry",
       {messagesArea("", scannedContext, 915)},
       learnedMessages("", tokenContext),
       Failed{mismatch}},
      {"geometry alone, exact", {messagesArea("", "")}, learnedMessages("", ""), Matched{0}},
      {"geometry alone, one point short",
       {messagesArea("", "", 10)},
       learnedMessages("", ""),
       Failed{mismatch}},
      {"single-letter tokens do not count",
       {messagesArea("", "a b c")},
       learnedMessages("", "a b d", false),
       Failed{mismatch}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrollRegionRule::bestMatchIndex(c.descriptors, c.recorded), c.expected);
  }
}

TEST(ScrollRegionRule, PresetContainerIsTheLargestWideEnoughArea) {
  const AccessibilityRect window{0, 0, 1000, 800};
  auto area = [&](AccessibilityRect frame, AccessibilityRect in) {
    return ScrollRegionDescriptor{"AXScrollArea", "", "", frame, in};
  };
  struct Case {
    const char* name;
    std::vector<ScrollRegionDescriptor> descriptors;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"empty", {}, std::nullopt},
      {"a tall narrow area loses to a wide one",
       {area({0, 0, 300, 800}, window), area({0, 0, 450, 100}, window)},
       1},
      {"all narrow: the largest of all",
       {area({0, 0, 100, 100}, window), area({0, 0, 400, 700}, window),
        area({0, 0, 200, 200}, window)},
       1},
      {"equal areas: the earlier",
       {area({0, 0, 500, 100}, window), area({0, 0, 500, 100}, window)},
       0},
      {"a negative height counts as no area",
       {area({0, 0, 100, -800}, window), area({0, 0, 10, 10}, window)},
       1},
      {"windows without width prefer nothing",
       {area({0, 0, 100, 100}, {0, 0, 0, 0}), area({0, 0, 200, 200}, {0, 0, 0, 0})},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrollRegionRule::presetCandidateIndex(c.descriptors), c.expected);
  }
}

}  // namespace
}  // namespace kestrune
