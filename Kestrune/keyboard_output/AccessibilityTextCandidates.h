#pragma once

// The text inputs of another application's window as the keyboard output sees them: a bounded,
// prioritised walk of one window's element tree that yields every text area and text field with
// the texts that describe it, the score of how much a candidate looks like a message composer,
// the pick of the best one, and the test of whether an element holds the keyboard focus.
// Stateless; the reads are synchronous, so callers run them off the main queue.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/keyboard_output/AccessibilityReaders.h"

namespace kestrune {

struct AccessibilityTextCandidate {
  std::string role;  // "AXTextArea" or "AXTextField"
  std::string identifier;
  std::string title;
  std::string description;
  std::string help;
  std::string placeholder;
  // The context inherited from the ancestors followed by the element's own semantic text.
  std::string context;
  std::optional<AccessibilityRect> frame;
  bool enabled = true;           // "AXEnabled"; true when absent
  bool focused = false;          // "AXFocused" reads true
  bool selectedContext = false;  // the element or a walked ancestor reads "AXSelected" true
  friend bool operator==(const AccessibilityTextCandidate&,
                         const AccessibilityTextCandidate&) = default;
};

struct AccessibilityTextCandidateMatch {
  AccessibilityElement element;
  AccessibilityTextCandidate snapshot;
};

// At most this many elements are examined per window.
inline constexpr std::size_t kAccessibilityWalkLimit = 5000;
// Contexts handed to children keep this many characters, the last ones.
inline constexpr std::size_t kAccessibilityContextLimit = 512;

inline constexpr std::array<std::string_view, 21> kComposerExcludedTerms = {
    "title",       "rename",   "api key",    "apikey",
    "token",       "password", "secret",     "command palette",
    "address bar", "approval", "permission", "code editor",
    "monaco",      "标题",     "重命名",     "密钥",
    "令牌",        "密码",     "审批",       "权限",
    "代码编辑器"};
inline constexpr std::array<std::string_view, 12> kComposerTerms = {
    "composer",      "prompt-editor", "prompt_editor", "chat-input", "chat_input", "message-input",
    "message_input", "prompt input",  "message input", "消息输入",   "输入消息",   "发送消息"};
inline constexpr std::array<std::string_view, 8> kComposerMessageTerms = {
    "message", "prompt", "reply", "ask claude", "ask anything", "chat", "提问", "回复"};
inline constexpr std::array<std::string_view, 16> kComposerUtilityTerms = {
    "search", "find", "filter", "settings", "preferences", "terminal", "console", "shell",
    "xterm",  "搜索", "查找",   "筛选",     "设置",        "偏好",     "终端",    "控制台"};

// Every text area and text field of the tree under the root, in the order they were reached.
std::vector<AccessibilityTextCandidateMatch> accessibilityTextCandidates(const Accessibility& ax,
                                                                         AccessibilityElement root);

// Larger is walked earlier: text inputs, then elements inside the window, then lower ones.
long accessibilityTraversalPriority(std::string_view role,
                                    const std::optional<AccessibilityRect>& frame,
                                    const std::optional<AccessibilityRect>& windowFrame);

// None when the candidate is no composer.
std::optional<int> composerCandidateScore(const AccessibilityTextCandidate& candidate,
                                          const std::optional<AccessibilityRect>& windowFrame);

// The first candidate with the highest score; none when none scores.
std::optional<std::size_t> bestComposerCandidateIndex(
    const std::vector<AccessibilityTextCandidate>& candidates,
    const std::optional<AccessibilityRect>& windowFrame);

bool accessibilityElementIsFocused(const Accessibility& ax, AccessibilityElement element,
                                   AccessibilityElement applicationElement,
                                   bool requiresApplicationFocusedElement);

}  // namespace kestrune
