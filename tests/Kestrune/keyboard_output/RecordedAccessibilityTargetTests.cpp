#include "Kestrune/keyboard_output/RecordedAccessibilityTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(RecordedTargetTextRules, SemanticValuesMatch) {
  struct Case {
    std::string first;
    std::string second;
    bool match;
  };
  const Case cases[] = {
      {" Send Message\n", "send message", true},
      {"", "", false},
      {"abc", "abcdef", false},
      {"abcdef", "my abcdef box", true},
      {"Box", "box", true},
      {"abcd", "abcd", true},
      {"消息输入", "发送消息输入框", true},
      {"消息", "发送消息", false},
      {"reply", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    EXPECT_EQ(semanticValuesMatch(c.first, c.second), c.match);
    EXPECT_EQ(semanticValuesMatch(c.second, c.first), c.match);
  }
}

TEST(RecordedTargetTextRules, TokensAndSimilarity) {
  EXPECT_EQ(accessibilityTokens("Chat-Window, a 1 x_y Ünïcode 发送 消息"),
            (std::set<std::string>{"chat", "window", "ünïcode", "发送", "消息"}));
  // A letter with a combining mark stays one token.
  EXPECT_EQ(accessibilityTokens("cafe\u0301 ok"), (std::set<std::string>{"cafe\u0301", "ok"}));
  EXPECT_EQ(accessibilityContextSimilarity("a b c d", "a b c d"), 0);  // one-character words
  EXPECT_EQ(accessibilityContextSimilarity("", "chat"), 0);
  EXPECT_DOUBLE_EQ(accessibilityContextSimilarity("Chat thread main", "chat THREAD"), 2.0 / 3);
  EXPECT_DOUBLE_EQ(accessibilityContextSimilarity("chat thread", "chat window"), 0.5);
}

TEST(RecordedTargetTextRules, NormalizedFrameAndRecordedContext) {
  EXPECT_EQ(normalizedAccessibilityFrame(AccessibilityRect{150, 500, 400, 40},
                                         AccessibilityRect{100, 100, 1000, 800}),
            (NormalizedAccessibilityFrame{0.05, 0.5, 0.4, 0.05}));
  EXPECT_EQ(
      normalizedAccessibilityFrame(AccessibilityRect{1, 1, 1, 1}, AccessibilityRect{0, 0, 0, 800}),
      std::nullopt);
  EXPECT_EQ(normalizedAccessibilityFrame(std::nullopt, AccessibilityRect{0, 0, 10, 10}),
            std::nullopt);

  EXPECT_EQ(recordedAccessibilityContext({" Thread ", "Chat"}, "Window"), "Thread  Chat");
  EXPECT_EQ(recordedAccessibilityContext({}, "Window text"), "Window text");
  EXPECT_EQ(recordedAccessibilityContext({" ", "\n"}, "Window text"), "Window text");
  std::string long_(600, 'a');
  long_ += "消息";
  const std::string kept = recordedAccessibilityContext({long_}, "");
  EXPECT_EQ(kept, std::string(510, 'a') + "消息");
}

AccessibilityTextCandidate recordedCandidate() {
  AccessibilityTextCandidate candidate;
  candidate.role = "AXTextArea";
  candidate.identifier = "composer-box";
  candidate.placeholder = "Write a note";
  candidate.context = "Notes editor body";
  candidate.frame = AccessibilityRect{100, 500, 400, 40};
  return candidate;
}

AccessibilityFocusTarget recordedTarget() {
  AccessibilityFocusTarget target;
  target.role = "AXTextArea";
  target.identifier = "composer-box";
  target.placeholder = "write a note";
  target.context = "Notes editor body";
  target.windowTitle = "Notes";
  target.normalizedFrame = NormalizedAccessibilityFrame{0.1, 0.5, 0.4, 0.05};
  return target;
}

TEST(RecordedTargetScore, AddsEachEvidenceAndRefusesWithoutIt) {
  const AccessibilityRect window{0, 100, 1000, 800};
  struct Case {
    const char* name;
    void (*change)(AccessibilityTextCandidate&, AccessibilityFocusTarget&);
    std::string windowTitle;
    std::optional<int> score;
  };
  const Case cases[] = {
      {"everything", [](auto&, auto&) {}, "Notes", 500 + 220 + 100 + 180 + 120},
      {"another window", [](auto&, auto&) {}, "Mail", 500 + 220 + 180 + 120},
      {"disabled", [](auto& c, auto&) { c.enabled = false; }, "Notes", std::nullopt},
      {"other role", [](auto& c, auto&) { c.role = "AXTextField"; }, "Notes", std::nullopt},
      {"sensitive placeholder in any case", [](auto& c, auto&) { c.placeholder = "Your PASSWORD"; },
       "Notes", std::nullopt},
      {"window title and frame alone",
       [](auto& c, auto& t) {
         c.identifier = "other";
         c.placeholder = "";
         c.context = "";
         t.placeholder = "";
       },
       "Notes", std::nullopt},
      {"help alone is too little",
       [](auto& c, auto& t) {
         c = AccessibilityTextCandidate{};
         c.role = "AXTextArea";
         c.help = "Body";
         t = AccessibilityFocusTarget{};
         t.role = "AXTextArea";
         t.help = "Body";
       },
       "", std::nullopt},
      {"help and window title",
       [](auto& c, auto& t) {
         c = AccessibilityTextCandidate{};
         c.role = "AXTextArea";
         c.help = "Body";
         t = AccessibilityFocusTarget{};
         t.role = "AXTextArea";
         t.help = "Body";
         t.windowTitle = "Notes";
       },
       "Notes", 200},
      {"half the context is evidence",
       [](auto& c, auto& t) {
         c = AccessibilityTextCandidate{};
         c.role = "AXTextArea";
         c.context = "chat thread";
         t = AccessibilityFocusTarget{};
         t.role = "AXTextArea";
         t.context = "chat window";
         t.windowTitle = "Notes";
       },
       "Notes", 190},
      {"frame far off earns nothing",
       [](auto&, auto& t) {
         t.normalizedFrame = NormalizedAccessibilityFrame{5, 5, 1, 1};
       },
       "Notes", 500 + 220 + 100 + 180},
      {"frame slightly off",
       [](auto&, auto& t) {
         t.normalizedFrame = NormalizedAccessibilityFrame{0.2, 0.5, 0.4, 0.05};
       },
       "Notes", 500 + 220 + 100 + 180 + 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccessibilityTextCandidate candidate = recordedCandidate();
    AccessibilityFocusTarget target = recordedTarget();
    c.change(candidate, target);
    EXPECT_EQ(recordedAccessibilityCandidateScore(candidate, target, c.windowTitle, window),
              c.score);
  }
  // A window of width 0 gives no frame bonus.
  EXPECT_EQ(recordedAccessibilityCandidateScore(recordedCandidate(), recordedTarget(), "Notes",
                                                AccessibilityRect{0, 100, 0, 800}),
            500 + 220 + 100 + 180);
}

}  // namespace
}  // namespace kestrune
