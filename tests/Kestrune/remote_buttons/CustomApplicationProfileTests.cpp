#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "tests/support/DecodeFailures.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using Strategy = CustomApplicationFocusStrategy;

const lumaro::Uuid kId = *lumaro::Uuid::parse("9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D");

AccessibilityFocusTarget composer() {
  return {"AXTextArea",           "composer",  "Message",
          "Message field",        "Type here", "Write…",
          "AXGroup AXScrollArea", "Chat",      NormalizedAccessibilityFrame{0.1, 0.8, 0.8, 0.1}};
}

CustomApplicationProfile fullProfile() {
  return {kId,
          "Notes",
          "com.example.notes",
          "/Applications/Notes.app",
          Strategy::none,
          CustomKeyboardShortcut{40, 0x100000 | 0x20, "K"},  // an unheld option side bit
          composer(),
          ScrollRegionTarget{"AXScrollArea", "list", "", "AXGroup", std::nullopt,
                             ScrollRegionTarget::Source::learned,
                             ScrollRegionTarget::Strategy::accessibilityPageAction}};
}

TEST(CustomApplicationProfile, RoundTripKeepsEveryField) {
  const CustomApplicationProfile profile = fullProfile();
  auto text = lumaro::json::encodeText(profile);
  ASSERT_TRUE(text);
  EXPECT_EQ(
      *text,
      R"({"id":"9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","displayName":"Notes",)"
      R"("bundleIdentifier":"com.example.notes","applicationPath":"/Applications/Notes.app",)"
      R"("focusStrategy":"none","focusShortcut":{"keyCode":40,"modifierFlagsRawValue":1048608,)"
      R"("keyLabel":"K"},"accessibilityTarget":{"role":"AXTextArea","identifier":"composer",)"
      R"("title":"Message","description":"Message field","help":"Type here",)"
      R"("placeholder":"Write…","context":"AXGroup AXScrollArea","windowTitle":"Chat",)"
      R"("normalizedFrame":{"x":0.1,"y":0.8,"width":0.8,"height":0.1}},)"
      R"("scrollRegionTarget":{"role":"AXScrollArea","identifier":"list","windowTitle":"",)"
      R"("context":"AXGroup","source":"learned","strategy":"accessibilityPageAction"}})");
  auto back = lumaro::json::decodeText<CustomApplicationProfile>(*text);
  ASSERT_TRUE(back) << back.error().description();
  EXPECT_EQ(*back, profile);
}

TEST(CustomApplicationProfile, OptionalPartsMayBeMissingAndScrollStrategyFallsBack) {
  auto bare = lumaro::json::decodeText<CustomApplicationProfile>(
      R"({"id":"9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d","displayName":"Notes",)"
      R"("bundleIdentifier":"com.example.notes","applicationPath":"/A","focusStrategy":"keyboardShortcut"})");
  ASSERT_TRUE(bare) << bare.error().description();
  EXPECT_EQ(bare->id, kId);
  EXPECT_EQ(bare->focusStrategy, Strategy::keyboardShortcut);
  EXPECT_EQ(bare->focusShortcut, std::nullopt);
  EXPECT_EQ(bare->accessibilityTarget, std::nullopt);
  EXPECT_EQ(bare->scrollRegionTarget, std::nullopt);

  auto wheel = lumaro::json::decodeText<CustomApplicationProfile>(
      R"({"id":"9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","displayName":"N","bundleIdentifier":"b",)"
      R"("applicationPath":"/A","focusStrategy":"none","scrollRegionTarget":{"role":"r",)"
      R"("identifier":"","windowTitle":"","context":"","source":"preset","strategy":"pixelWheel"}})");
  ASSERT_TRUE(wheel) << wheel.error().description();
  ASSERT_TRUE(wheel->scrollRegionTarget);
  EXPECT_EQ(wheel->scrollRegionTarget->strategy, ScrollRegionTarget::Strategy::lineWheel);
  EXPECT_NE(lumaro::json::encodeText(*wheel)->find(R"("strategy":"lineWheel")"), std::string::npos);
}

TEST(CustomApplicationProfile, DecodeFailures) {
  const std::string head =
      R"({"id":"9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","displayName":"N","bundleIdentifier":"b",)"
      R"("applicationPath":"/A",)";
  const std::string target =
      R"({"role":"r","identifier":"","title":"","description":"","help":"","context":"","windowTitle":""})";
  const lumaro::test::DecodeFailure cases[] = {
      {"no focus strategy", head.substr(0, head.size() - 1) + "}", DecodeErrorKind::keyNotFound,
       ""},
      {"unknown focus strategy", head + R"("focusStrategy":"shortcut"})",
       DecodeErrorKind::dataCorrupted, "focusStrategy"},
      {"display name of the wrong type",
       R"({"id":"9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","displayName":7,"bundleIdentifier":"b",)"
       R"("applicationPath":"/A","focusStrategy":"none"})",
       DecodeErrorKind::typeMismatch, "displayName"},
      {"target without placeholder",
       head + R"("focusStrategy":"recordedAccessibility","accessibilityTarget":)" + target + "}",
       DecodeErrorKind::keyNotFound, "accessibilityTarget"},
      {"scroll region with an unknown source",
       head + R"("focusStrategy":"none","scrollRegionTarget":{"role":"r","identifier":"",)"
              R"("windowTitle":"","context":"","source":"manual","strategy":"lineWheel"}})",
       DecodeErrorKind::dataCorrupted, "scrollRegionTarget.source"},
  };
  lumaro::test::expectDecodeFailures<CustomApplicationProfile>(cases);
}

TEST(AccessibilityFocusTarget, FrameIsOptional) {
  auto target = lumaro::json::decodeText<AccessibilityFocusTarget>(
      R"({"role":"AXTextField","identifier":"","title":"","description":"","help":"",)"
      R"("placeholder":"Search","context":"","windowTitle":""})");
  ASSERT_TRUE(target) << target.error().description();
  EXPECT_EQ(target->normalizedFrame, std::nullopt);
  EXPECT_EQ(target->placeholder, "Search");
}

TEST(CustomApplicationProfile, EqualityComparesEveryField) {
  const auto base = fullProfile();
  auto otherPath = base;
  otherPath.applicationPath = "/Applications/Other.app";
  auto otherFrame = base;
  otherFrame.accessibilityTarget->normalizedFrame.reset();
  auto otherScroll = base;
  otherScroll.scrollRegionTarget->windowTitle = "w";
  auto otherShortcut = base;
  otherShortcut.focusShortcut->modifierFlagsRawValue = 0x100000;
  for (const auto* other : {&otherPath, &otherFrame, &otherScroll, &otherShortcut}) {
    EXPECT_NE(*other, base);
  }
  EXPECT_EQ(fullProfile(), base);
}

TEST(AccessibilityFocusPreset, DimAgentComposer) {
  auto target = AccessibilityFocusPreset::target("com.dimcode.app");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->role, "AXTextArea");
  EXPECT_EQ(target->identifier, "");
  EXPECT_EQ(target->title, "");
  EXPECT_EQ(target->description, "");
  EXPECT_EQ(target->help, "");
  EXPECT_EQ(target->placeholder, "");
  EXPECT_EQ(target->context, "DimAgent");
  EXPECT_EQ(target->windowTitle, "DimAgent");
  EXPECT_EQ(target->normalizedFrame,
            (NormalizedAccessibilityFrame{289.0 / 1245, 639.0 / 806, 919.0 / 1245, 61.0 / 806}));
  EXPECT_EQ(AccessibilityFocusPreset::target("com.DimCode.app"), std::nullopt);
  EXPECT_EQ(AccessibilityFocusPreset::target("com.dimcode.app "), std::nullopt);
  EXPECT_EQ(AccessibilityFocusPreset::target("com.apple.Safari"), std::nullopt);
  EXPECT_EQ(lumaro::allCases<Strategy>(), (std::array{Strategy::none, Strategy::keyboardShortcut,
                                                      Strategy::recordedAccessibility}));
}

TEST(CustomApplicationProfile, ScrollRegionTargetsFeedTheStoreInListOrder) {
  auto profile = [](std::string bundleIdentifier, std::optional<std::string> region) {
    CustomApplicationProfile p = fullProfile();
    p.bundleIdentifier = std::move(bundleIdentifier);
    p.scrollRegionTarget.reset();
    if (region) {
      p.scrollRegionTarget = fullProfile().scrollRegionTarget;
      p.scrollRegionTarget->identifier = *region;
    }
    return p;
  };
  const std::vector<CustomApplicationProfile> profiles{
      profile("com.example.chat", "first"),      profile("com.example.notes", std::nullopt),
      profile("com.example.chat", "second"),     profile("com.example.mail", "inbox"),
      profile("com.example.mail", std::nullopt),
  };
  const auto entries = scrollRegionTargets(profiles);
  std::vector<std::pair<std::string, std::string>> named;
  for (const auto& [bundleIdentifier, target] : entries) {
    named.emplace_back(bundleIdentifier, target.identifier);
  }
  EXPECT_EQ(named,
            (std::vector<std::pair<std::string, std::string>>{{"com.example.chat", "first"},
                                                              {"com.example.chat", "second"},
                                                              {"com.example.mail", "inbox"}}));

  // Of two profiles of one application the later target wins, and a later profile without a
  // target removes nothing.
  ScrollRegionTargetStore store;
  store.replace(scrollRegionTargets(profiles));
  EXPECT_EQ(store.target("com.example.chat"), profiles[2].scrollRegionTarget);
  EXPECT_EQ(store.target("com.example.mail"), profiles[3].scrollRegionTarget);
  EXPECT_EQ(store.target("com.example.notes"), std::nullopt);
  store.replace(scrollRegionTargets({}));
  EXPECT_EQ(store.target("com.example.chat"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
