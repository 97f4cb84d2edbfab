#pragma once

// The rules that find a custom application's recorded input field again: how two describing
// texts match, how alike two contexts are, where an element lies in its window, the context
// recorded with a field, and the score of a candidate against the recorded target. Pure
// functions; any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/keyboard/NormalizedAccessibilityFrame.h"
#include "Kestrune/keyboard_output/AccessibilityTextCandidates.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

namespace kestrune {

// Weights of a recorded target's score.
inline constexpr int kRecordedIdentifierWeight = 500;
inline constexpr int kRecordedPlaceholderWeight = 220;
inline constexpr int kRecordedTitleWeight = 140;
inline constexpr int kRecordedDescriptionWeight = 140;
inline constexpr int kRecordedHelpWeight = 100;
inline constexpr int kRecordedWindowTitleWeight = 100;
inline constexpr int kRecordedContextWeight = 180;
inline constexpr int kRecordedFrameWeight = 120;
// A candidate below this score is not the target.
inline constexpr int kRecordedMinimumScore = 180;
// The best candidate must lead the second by at least this much to be focused.
inline constexpr int kRecordedMinimumLead = 40;

// Trimmed and lower-cased: equal, or (both longer than 3 characters) one contains the other.
bool semanticValuesMatch(std::string_view first, std::string_view second);
// The lower-cased pieces between non-alphanumerics that are longer than one character.
std::set<std::string> accessibilityTokens(std::string_view text);
// Shared tokens over the larger token count; 0 when either has none.
double accessibilityContextSimilarity(std::string_view first, std::string_view second);
// The element's rectangle as fractions of its window's; none without both or an empty window.
std::optional<NormalizedAccessibilityFrame> normalizedAccessibilityFrame(
    const std::optional<AccessibilityRect>& elementFrame,
    const std::optional<AccessibilityRect>& windowFrame);
// The ancestors' texts, or the window's when they say nothing, keeping the last 512 characters.
std::string recordedAccessibilityContext(const std::vector<std::string>& ancestorParts,
                                         std::string_view windowSemanticText);

// None when the candidate is not the recorded target: disabled, of another role, sensitive,
// without evidence beyond window title and place, or below the minimum score.
std::optional<int> recordedAccessibilityCandidateScore(
    const AccessibilityTextCandidate& candidate, const AccessibilityFocusTarget& target,
    std::string_view windowTitle, const std::optional<AccessibilityRect>& windowFrame);

}  // namespace kestrune
