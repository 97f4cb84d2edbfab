#include "Kestrune/keyboard_output/RecordedAccessibilityTarget.h"

#include <algorithm>
#include <cmath>

#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace {

namespace text = lumaro::platform::text;

std::string normalizedSemanticValue(std::string_view value) {
  return text::lowercased(text::trimmingWhitespaceAndNewlines(value));
}

// Letters, marks and numbers: the alphanumerics of a token.
bool isTokenScalar(char32_t scalar) {
  return text::isLetter(scalar) || text::isMark(scalar) || text::isNumber(scalar);
}

}  // namespace

bool semanticValuesMatch(std::string_view first, std::string_view second) {
  const std::string a = normalizedSemanticValue(first);
  const std::string b = normalizedSemanticValue(second);
  if (a.empty() || b.empty()) {
    return false;
  }
  if (a == b) {
    return true;
  }
  if (text::characterCount(a) > 3 && text::characterCount(b) > 3) {
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
  }
  return false;
}

std::set<std::string> accessibilityTokens(std::string_view value) {
  std::set<std::string> tokens;
  std::u32string piece;
  auto finish = [&tokens, &piece] {
    const std::string token = text::utf8(piece);
    if (text::characterCount(token) > 1) {
      tokens.insert(token);
    }
    piece.clear();
  };
  for (char32_t scalar : text::scalars(text::lowercased(value))) {
    if (isTokenScalar(scalar)) {
      piece.push_back(scalar);
    } else {
      finish();
    }
  }
  finish();
  return tokens;
}

double accessibilityContextSimilarity(std::string_view first, std::string_view second) {
  const std::set<std::string> a = accessibilityTokens(first);
  const std::set<std::string> b = accessibilityTokens(second);
  if (a.empty() || b.empty()) {
    return 0;
  }
  const auto shared =
      std::ranges::count_if(a, [&b](const std::string& token) { return b.contains(token); });
  return static_cast<double>(shared) / static_cast<double>(std::max(a.size(), b.size()));
}

std::optional<NormalizedAccessibilityFrame> normalizedAccessibilityFrame(
    const std::optional<AccessibilityRect>& elementFrame,
    const std::optional<AccessibilityRect>& windowFrame) {
  if (!elementFrame || !windowFrame || !(windowFrame->width > 0) || !(windowFrame->height > 0)) {
    return std::nullopt;
  }
  return NormalizedAccessibilityFrame{
      (elementFrame->minX() - windowFrame->minX()) / windowFrame->width,
      (elementFrame->minY() - windowFrame->minY()) / windowFrame->height,
      elementFrame->width / windowFrame->width, elementFrame->height / windowFrame->height};
}

std::string recordedAccessibilityContext(const std::vector<std::string>& ancestorParts,
                                         std::string_view windowSemanticText) {
  std::string joined;
  for (std::size_t index = 0; index < ancestorParts.size(); ++index) {
    if (index > 0) {
      joined += ' ';
    }
    joined += ancestorParts[index];
  }
  std::string context(text::trimmingWhitespaceAndNewlines(joined));
  if (context.empty()) {
    context = std::string(windowSemanticText);
  }
  return lastCharacters(context, kAccessibilityContextLimit);
}

std::optional<int> recordedAccessibilityCandidateScore(
    const AccessibilityTextCandidate& candidate, const AccessibilityFocusTarget& target,
    std::string_view windowTitle, const std::optional<AccessibilityRect>& windowFrame) {
  if (!candidate.enabled || candidate.role != target.role) {
    return std::nullopt;
  }
  const std::string joined = candidate.identifier + " " + candidate.title + " " +
                             candidate.description + " " + candidate.help + " " +
                             candidate.placeholder + " " + candidate.context;
  if (containsSensitiveAccessibilityTerms(joined)) {
    return std::nullopt;
  }
  int score = 0;
  bool fieldMatched = false;
  const std::pair<const std::string*, std::pair<const std::string*, int>> fields[] = {
      {&candidate.identifier, {&target.identifier, kRecordedIdentifierWeight}},
      {&candidate.placeholder, {&target.placeholder, kRecordedPlaceholderWeight}},
      {&candidate.title, {&target.title, kRecordedTitleWeight}},
      {&candidate.description, {&target.description, kRecordedDescriptionWeight}},
      {&candidate.help, {&target.help, kRecordedHelpWeight}},
  };
  for (const auto& [own, recorded] : fields) {
    if (semanticValuesMatch(*own, *recorded.first)) {
      score += recorded.second;
      fieldMatched = true;
    }
  }
  if (semanticValuesMatch(windowTitle, target.windowTitle)) {
    score += kRecordedWindowTitleWeight;
  }
  const double similarity = accessibilityContextSimilarity(candidate.context, target.context);
  score += static_cast<int>(similarity * kRecordedContextWeight);
  if (target.normalizedFrame) {
    if (auto frame = normalizedAccessibilityFrame(candidate.frame, windowFrame)) {
      const NormalizedAccessibilityFrame& recorded = *target.normalizedFrame;
      const double distance = std::abs(frame->x - recorded.x) + std::abs(frame->y - recorded.y) +
                              std::abs(frame->width - recorded.width) +
                              std::abs(frame->height - recorded.height);
      // A stored frame may hold anything: a distance of a whole window or more (or no number
      // at all) earns nothing, and never reaches the integer conversion.
      const double weighted = distance * kRecordedFrameWeight;
      if (weighted < kRecordedFrameWeight) {
        score += kRecordedFrameWeight - static_cast<int>(weighted);
      }
    }
  }
  if (similarity < 0.5 && !fieldMatched) {
    return std::nullopt;
  }
  if (score < kRecordedMinimumScore) {
    return std::nullopt;
  }
  return score;
}

}  // namespace kestrune
