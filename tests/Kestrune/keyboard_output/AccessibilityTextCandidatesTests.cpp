#include "Kestrune/keyboard_output/AccessibilityTextCandidates.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/accessibility/sim/SimAccessibility.h"
#include "tests/support/AccessibilityTreeFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityPoint;
using lumaro::platform::AccessibilitySize;
using lumaro::platform::AccessibilityValue;
using lumaro::platform::SimAccessibility;

constexpr std::int32_t kChatProcess = 410;

TEST(AccessibilityReaders, ReadOnlyValuesOfTheirTypeAndNothingOnErrors) {
  SimAccessibility ax;
  const AccessibilityElement element =
      ax.addElement(kChatProcess, {{"AXTitle", {3.0}},
                                   {"AXEnabled", {1.0}},
                                   {"AXHelp", {std::string("Send")}},
                                   {"AXPosition", {AccessibilityPoint{10, 20}}}});
  EXPECT_EQ(axString(ax, element, "AXTitle"), "");
  EXPECT_EQ(axBool(ax, element, "AXEnabled"), std::nullopt);
  EXPECT_EQ(axString(ax, element, "AXHelp"), "Send");
  EXPECT_EQ(axFrame(ax, element), std::nullopt);  // no "AXSize"
  ax.setAttribute(element, "AXSize", {AccessibilitySize{300, 40}});
  EXPECT_EQ(axFrame(ax, element), (AccessibilityRect{10, 20, 300, 40}));
  ax.setAttribute(element, "AXSize", {AccessibilityPoint{300, 40}});  // wrong type
  EXPECT_EQ(axFrame(ax, element), std::nullopt);

  ax.failAttribute(element, "AXHelp");
  EXPECT_EQ(axString(ax, element, "AXHelp"), "");
  ax.setTrusted(false);
  EXPECT_EQ(axSemanticText(ax, element), "");
}

TEST(AccessibilityReaders, ListApplicationWindowsOnceFocusedFirstAndSkipNonElements) {
  SimAccessibility ax;
  const AccessibilityElement application = ax.applicationElement(kChatProcess);
  const AccessibilityElement main = ax.addElement(kChatProcess);
  const AccessibilityElement other = ax.addElement(kChatProcess);
  ax.setAttribute(application, "AXFocusedWindow", {main});
  ax.setAttribute(application, "AXMainWindow", {main});
  ax.setAttribute(application, "AXWindows",
                  {std::vector<AccessibilityValue>{{other}, {std::string("x")}, {main}, {2.0}}});
  EXPECT_EQ(applicationWindows(ax, application), (std::vector{main, other}));
  EXPECT_EQ(axElements(ax, application, "AXWindows"), (std::vector{other, main}));
  EXPECT_EQ(axElements(ax, application, "AXFocusedWindow"), std::vector<AccessibilityElement>{});
}

TEST(AccessibilityReaders, SemanticTextJoinsTheNonEmptyDescribingTexts) {
  SimAccessibility ax;
  const AccessibilityElement element =
      ax.addElement(kChatProcess, {{"AXIdentifier", {std::string("composer")}},
                                   {"AXTitle", {std::string("")}},
                                   {"AXPlaceholderValue", {std::string("Ask anything")}}});
  EXPECT_EQ(axSemanticText(ax, element), "composer Ask anything");
}

TEST(AccessibilityReaders, SensitiveTermsMatchInAnyCaseButNotSplit) {
  const std::pair<std::string, bool> cases[] = {
      {"Your PassWord", true}, {"pass word", false}, {"API Key", true},    {"输入密码", true},
      {"银行卡号", true},      {"Message", false},   {"TOKEN here", true}, {"", false}};
  for (const auto& [text, sensitive] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(containsSensitiveAccessibilityTerms(text), sensitive);
  }
}

TEST(AccessibilityTextCandidates, ARootTextAreaCarriesItsOwnTextTwice) {
  SimAccessibility ax;
  AccessibilityTreeFixture tree(ax, kChatProcess,
                                R"({"role": "AXTextArea", "placeholder": "Message"})");
  const auto found = accessibilityTextCandidates(ax, tree.root());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].element, tree.root());
  EXPECT_EQ(found[0].snapshot.context, "Message Message");
  EXPECT_TRUE(found[0].snapshot.enabled);
  EXPECT_FALSE(found[0].snapshot.focused);
}

TEST(AccessibilityTextCandidates, SnapshotCarriesContextFlagsAndFrame) {
  SimAccessibility ax;
  AccessibilityTreeFixture tree(ax, kChatProcess, R"({
    "role": "AXWindow", "title": "Chat", "frame": [0, 0, 1000, 800],
    "children": [{"role": "AXGroup", "description": "Thread", "selected": true, "children": [
      {"name": "field", "role": "AXTextField", "identifier": "reply-box", "help": "Reply",
       "enabled": false, "focused": true, "frame": [10, 700, 500, 30]}]}]})");
  const auto found = accessibilityTextCandidates(ax, tree.root());
  ASSERT_EQ(found.size(), 1u);
  AccessibilityTextCandidate expected;
  expected.role = "AXTextField";
  expected.identifier = "reply-box";
  expected.help = "Reply";
  // The window's own text is both its inherited and its own context.
  expected.context = "Chat Chat Thread reply-box Reply";
  expected.frame = AccessibilityRect{10, 700, 500, 30};
  expected.enabled = false;
  expected.focused = true;
  expected.selectedContext = true;
  EXPECT_EQ(found[0].snapshot, expected);
}

TEST(AccessibilityTextCandidates, WalksAnElementListedTwiceOnceAndTellsCollidingHashesApart) {
  SimAccessibility ax;
  const AccessibilityElement window =
      ax.addElement(kChatProcess, {{"AXRole", {std::string("AXWindow")}}});
  const AccessibilityElement field =
      ax.addElement(kChatProcess, {{"AXRole", {std::string("AXTextField")}}});
  const AccessibilityElement twin =
      ax.addElementHashedLike(field, kChatProcess, {{"AXRole", {std::string("AXTextArea")}}});
  ax.setAttribute(window, "AXChildrenInNavigationOrder",
                  {std::vector<AccessibilityValue>{{field}}});
  ax.setAttribute(window, "AXChildren",
                  {std::vector<AccessibilityValue>{{field}, {twin}, {field}}});
  const auto found = accessibilityTextCandidates(ax, window);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(ax.readCount(field, "AXEnabled"), 1);
  EXPECT_EQ(ax.readCount(twin, "AXEnabled"), 1);
}

TEST(AccessibilityTextCandidates, EqualPrioritiesAreWalkedLastListedFirstAndTextInputsBefore) {
  SimAccessibility ax;
  AccessibilityTreeFixture tree(ax, kChatProcess, R"({"role": "AXWindow", "children": [
    {"role": "AXGroup", "children": [{"name": "inGroup", "role": "AXTextField"}]},
    {"name": "first", "role": "AXTextField"},
    {"name": "second", "role": "AXTextArea"}]})");
  const auto found = accessibilityTextCandidates(ax, tree.root());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].element, tree["second"]);
  EXPECT_EQ(found[1].element, tree["first"]);
  EXPECT_EQ(found[2].element, tree["inGroup"]);
}

TEST(AccessibilityTextCandidates, StopsAfterFiveThousandElements) {
  SimAccessibility ax;
  const AccessibilityElement window = ax.addElement(kChatProcess);
  std::vector<AccessibilityValue> fields;
  for (int index = 0; index < 5100; ++index) {
    fields.push_back({ax.addElement(kChatProcess, {{"AXRole", {std::string("AXTextField")}}})});
  }
  ax.setAttribute(window, "AXChildren", {fields});
  // The window and then 4999 fields, the last listed first: the first 101 are never reached.
  const auto found = accessibilityTextCandidates(ax, window);
  ASSERT_EQ(found.size(), 4999u);
  EXPECT_EQ(found.front().element, *fields[5099].element());
  EXPECT_EQ(found.back().element, *fields[101].element());
  EXPECT_EQ(ax.readCount(*fields[100].element(), "AXIdentifier"), 0);
}

TEST(AccessibilityTextCandidates, TraversalPriorityBonuses) {
  const AccessibilityRect window{0, 100, 1000, 800};
  struct Case {
    const char* name;
    std::string role;
    std::optional<AccessibilityRect> frame;
    std::optional<AccessibilityRect> window;
    long priority;
  };
  const Case cases[] = {
      {"text area without frame", "AXTextArea", std::nullopt, window, 1'000'000},
      {"field, window without size", "AXTextField", AccessibilityRect{0, 100, 10, 10},
       AccessibilityRect{0, 0, 0, 800}, 1'000'000},
      {"group inside at the middle", "AXGroup", AccessibilityRect{0, 480, 100, 40}, window,
       100'000 + 5'000},
      {"outside and below", "AXGroup", AccessibilityRect{0, 2000, 100, 40}, window, 10'000},
      {"outside and above", "AXTextField", AccessibilityRect{0, 0, 100, 40}, window, 1'000'000},
      {"inside at the bottom", "AXTextArea", AccessibilityRect{0, 860, 1000, 40}, window,
       1'000'000 + 100'000 + 9'750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(accessibilityTraversalPriority(c.role, c.frame, c.window), c.priority);
  }
}

AccessibilityTextCandidate textInput(std::string role, std::string placeholder,
                                     std::optional<AccessibilityRect> frame = std::nullopt) {
  AccessibilityTextCandidate candidate;
  candidate.role = std::move(role);
  candidate.placeholder = std::move(placeholder);
  candidate.frame = frame;
  return candidate;
}

TEST(ComposerCandidateScore, ScoresByRoleTermsAndPlace) {
  const AccessibilityRect window{0, 0, 1000, 800};
  // 40 % of the window's width, mid-point at 0.4 of its height: only the size bonuses apply.
  const AccessibilityRect middle{0, 300, 400, 40};
  struct Case {
    const char* name;
    AccessibilityTextCandidate candidate;
    std::optional<int> score;
  };
  AccessibilityTextCandidate disabled = textInput("AXTextArea", "composer");
  disabled.enabled = false;
  const Case cases[] = {
      {"unlabelled area, no frame", textInput("AXTextArea", ""), std::nullopt},
      {"unlabelled area, every bonus",
       textInput("AXTextArea", "", AccessibilityRect{0, 600, 450, 100}), 135},
      {"composer term wins", textInput("AXTextArea", "Composer"), 170},
      {"api key beats composer", textInput("AXTextArea", "composer api key"), std::nullopt},
      {"utility above message", textInput("AXTextArea", "Search"), 130},
      {"message", textInput("AXTextArea", "Reply"), 120},
      {"chinese composer", textInput("AXTextArea", "发送消息"), 170},
      {"chinese excluded", textInput("AXTextArea", "消息输入 标题"), std::nullopt},
      {"chinese utility", textInput("AXTextArea", "搜索"), 130},
      {"chinese message", textInput("AXTextArea", "回复"), 120},
      {"chinese field utility", textInput("AXTextField", "终端"), 80},
      {"termless field", textInput("AXTextField", "", AccessibilityRect{0, 600, 900, 40}),
       std::nullopt},
      {"field with a message term", textInput("AXTextField", "chat", middle), 70 + 25 + 10},
      {"field with utility term, exactly 80", textInput("AXTextField", "find"), 80},
      {"field with message term, 79",
       textInput("AXTextField", "prompt", AccessibilityRect{0, 300, 100, 20}), std::nullopt},
      {"top of the window", textInput("AXTextArea", "reply", AccessibilityRect{0, 0, 100, 20}),
       105},
      {"disabled", disabled, std::nullopt},
      {"other role", textInput("AXButton", "composer"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(composerCandidateScore(c.candidate, window), c.score);
  }
  // 70 + 10 = 80 kept; without the height bonus 70 is none.
  EXPECT_EQ(composerCandidateScore(
                textInput("AXTextField", "reply", AccessibilityRect{0, 300, 10, 24}), window),
            80);
  EXPECT_EQ(composerCandidateScore(
                textInput("AXTextField", "reply", AccessibilityRect{0, 0, 10, 501}), window),
            std::nullopt);
  // A window without a usable size gives no place bonus.
  EXPECT_EQ(composerCandidateScore(textInput("AXTextArea", "", AccessibilityRect{0, 600, 450, 100}),
                                   AccessibilityRect{0, 0, 0, 800}),
            85);
}

TEST(ComposerCandidateScore, BestCandidateTiesGoToTheEarlier) {
  const std::vector<AccessibilityTextCandidate> candidates = {
      textInput("AXTextField", ""), textInput("AXTextArea", "reply"),
      textInput("AXTextArea", "prompt"), textInput("AXTextField", "find")};
  EXPECT_EQ(bestComposerCandidateIndex(candidates, std::nullopt), 1u);
  EXPECT_EQ(bestComposerCandidateIndex({textInput("AXTextField", "")}, std::nullopt), std::nullopt);
  EXPECT_EQ(
      bestComposerCandidateIndex(
          {textInput("AXTextField", "find"), textInput("AXTextArea", "composer")}, std::nullopt),
      1u);
}

TEST(AccessibilityFocusTest, OwnFocusCountsOnlyWhenTheApplicationNeedNotAgree) {
  SimAccessibility ax;
  const AccessibilityElement application = ax.applicationElement(kChatProcess);
  const AccessibilityElement field = ax.addElement(kChatProcess, {{"AXFocused", {true}}});
  const AccessibilityElement other = ax.addElement(kChatProcess);
  ax.setAttribute(application, "AXFocusedUIElement", {other});
  EXPECT_TRUE(accessibilityElementIsFocused(ax, field, application, false));
  EXPECT_FALSE(accessibilityElementIsFocused(ax, field, application, true));
  // Without its own flag, the application's word decides.
  EXPECT_TRUE(accessibilityElementIsFocused(ax, other, application, false));
  ax.setAttribute(field, "AXFocused", {false});
  EXPECT_FALSE(accessibilityElementIsFocused(ax, field, application, false));

  ax.setAttribute(application, "AXFocusedUIElement", {field});
  EXPECT_TRUE(accessibilityElementIsFocused(ax, field, application, true));
  EXPECT_TRUE(accessibilityElementIsFocused(ax, field, application, false));
  EXPECT_FALSE(accessibilityElementIsFocused(ax, other, application, false));
}

}  // namespace
}  // namespace kestrune
