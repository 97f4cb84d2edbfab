#include "Kestrune/keyboard/ScrollRegionTarget.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "tests/support/DecodeFailures.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using Strategy = ScrollRegionTarget::Strategy;
using Source = ScrollRegionTarget::Source;

ScrollRegionTarget learnedMessageList() {
  return {"AXScrollArea",
          "messages",
          "",
          "AXGroup AXSplitGroup:main",
          NormalizedAccessibilityFrame{0.25, 0.1, 0.75, 0.8},
          Source::learned,
          Strategy::accessibilityPageAction};
}

TEST(ScrollRegionTarget, RoundTripsWithKeysInFieldOrder) {
  const ScrollRegionTarget target = learnedMessageList();
  auto text = lumaro::json::encodeText(target);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"role":"AXScrollArea","identifier":"messages","windowTitle":"",)"
                   R"("context":"AXGroup AXSplitGroup:main",)"
                   R"("normalizedFrame":{"x":0.25,"y":0.1,"width":0.75,"height":0.8},)"
                   R"("source":"learned","strategy":"accessibilityPageAction"})");
  auto back = lumaro::json::decodeText<ScrollRegionTarget>(*text);
  ASSERT_TRUE(back) << back.error().description();
  EXPECT_EQ(*back, target);
}

TEST(ScrollRegionTarget, AbsentOrNullFrameReadsAsAbsentAndIsLeftOut) {
  for (const char* frame : {"", R"("normalizedFrame":null,)"}) {
    SCOPED_TRACE(frame);
    auto target = lumaro::json::decodeText<ScrollRegionTarget>(
        std::string(R"({"role":"AXWebArea","identifier":"","windowTitle":"w","context":"c",)") +
        frame + R"("source":"preset","strategy":"lineWheel","extra":1})");
    ASSERT_TRUE(target) << target.error().description();
    EXPECT_EQ(target->normalizedFrame, std::nullopt);
    EXPECT_EQ(target->source, Source::preset);
    EXPECT_EQ(*lumaro::json::encodeText(*target),
              R"({"role":"AXWebArea","identifier":"","windowTitle":"w","context":"c",)"
              R"("source":"preset","strategy":"lineWheel"})");
  }
}

TEST(ScrollRegionTarget, EveryStrategyTextButThePageActionReadsAsLineWheel) {
  struct Case {
    const char* text;
    Strategy strategy;
    const char* written;
  };
  const Case cases[] = {
      {"accessibilityPageAction", Strategy::accessibilityPageAction, "accessibilityPageAction"},
      {"lineWheel", Strategy::lineWheel, "lineWheel"},
      {"pixelWheel", Strategy::lineWheel, "lineWheel"},
      {"AccessibilityPageAction", Strategy::lineWheel, "lineWheel"},
      {"", Strategy::lineWheel, "lineWheel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto target = lumaro::json::decodeText<ScrollRegionTarget>(
        std::string(R"({"role":"r","identifier":"i","windowTitle":"","context":"",)"
                    R"("source":"learned","strategy":")") +
        c.text + "\"}");
    ASSERT_TRUE(target) << target.error().description();
    EXPECT_EQ(target->strategy, c.strategy);
    auto written = lumaro::json::encodeText(*target);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find(R"("strategy":")" + std::string(c.written) + "\""), std::string::npos)
        << *written;
  }
}

TEST(ScrollRegionTarget, DecodeFailures) {
  const lumaro::test::DecodeFailure cases[] = {
      {"missing context",
       R"({"role":"r","identifier":"i","windowTitle":"","source":"learned","strategy":"lineWheel"})",
       DecodeErrorKind::keyNotFound, ""},
      {"missing strategy",
       R"({"role":"r","identifier":"i","windowTitle":"","context":"","source":"learned"})",
       DecodeErrorKind::keyNotFound, ""},
      {"missing source",
       R"({"role":"r","identifier":"i","windowTitle":"","context":"","strategy":"lineWheel"})",
       DecodeErrorKind::keyNotFound, ""},
      {"unknown source",
       R"({"role":"r","identifier":"i","windowTitle":"","context":"","source":"Learned","strategy":"lineWheel"})",
       DecodeErrorKind::dataCorrupted, "source"},
      {"strategy not a text",
       R"({"role":"r","identifier":"i","windowTitle":"","context":"","source":"preset","strategy":1})",
       DecodeErrorKind::typeMismatch, "strategy"},
      {"frame without height",
       R"({"role":"r","identifier":"i","windowTitle":"","context":"","source":"preset",)"
       R"("strategy":"lineWheel","normalizedFrame":{"x":0,"y":0,"width":1}})",
       DecodeErrorKind::keyNotFound, "normalizedFrame"},
  };
  lumaro::test::expectDecodeFailures<ScrollRegionTarget>(cases);
}

TEST(ScrollRegionTarget, EqualityComparesEveryField) {
  const ScrollRegionTarget base = learnedMessageList();
  auto withoutFrame = base;
  withoutFrame.normalizedFrame.reset();
  auto otherHeight = base;
  otherHeight.normalizedFrame->height = 0.5;
  auto otherTitle = base;
  otherTitle.windowTitle = "Inbox";
  auto otherStrategy = base;
  otherStrategy.strategy = Strategy::lineWheel;
  auto otherSource = base;
  otherSource.source = Source::preset;
  for (const auto* other :
       {&withoutFrame, &otherHeight, &otherTitle, &otherStrategy, &otherSource}) {
    EXPECT_NE(*other, base);
  }
  EXPECT_EQ(learnedMessageList(), base);
}

}  // namespace
}  // namespace kestrune
