#include "Kestrune/keyboard/ScrollRegionRule.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "Platform/text/TextServices.h"

namespace kestrune::ScrollRegionRule {

namespace {

namespace text = lumaro::platform::text;

// Trimmed and lower-cased; two empty values never match.
bool scrollValuesMatch(std::string_view a, std::string_view b) {
  const std::string left = text::lowercased(text::trimmingWhitespaceAndNewlines(a));
  const std::string right = text::lowercased(text::trimmingWhitespaceAndNewlines(b));
  return !left.empty() && left == right;
}

// The lower-cased runs of letters and digits, each at least two characters long.
std::set<std::string> scrollTokens(std::string_view value) {
  std::set<std::string> tokens;
  const std::string lowered = text::lowercased(value);
  std::string piece;
  std::size_t pieceLength = 0;
  auto finish = [&] {
    if (pieceLength >= 2) {
      tokens.insert(piece);
    }
    piece.clear();
    pieceLength = 0;
  };
  for (std::string_view character : text::characters(lowered)) {
    if (text::isLetterCharacter(character) || text::isNumericCharacter(character)) {
      piece += character;
      ++pieceLength;
    } else {
      finish();
    }
  }
  finish();
  return tokens;
}

// Points of geometry for a distance between two normalised frames; a distance that is not a
// number earns none.
int geometryScore(double distance) {
  if (!std::isfinite(distance)) {
    return 0;
  }
  const double penalty = std::trunc(distance * 120);
  return penalty >= 120 ? 0 : 120 - static_cast<int>(penalty);
}

double area(const AccessibilityRect& rect) {
  return std::max(rect.width, 0.0) * std::max(rect.height, 0.0);
}

}  // namespace

bool isValid(const NormalizedAccessibilityFrame& frame) {
  // Frames measured at the window's edge come out a hair past 1.
  constexpr double kEdgeTolerance = 1.0001;
  if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width) ||
      !std::isfinite(frame.height)) {
    return false;
  }
  return frame.width > 0 && frame.height > 0 && frame.x >= 0 && frame.x <= 1 && frame.y >= 0 &&
         frame.y <= 1 && frame.x + frame.width <= kEdgeTolerance &&
         frame.y + frame.height <= kEdgeTolerance;
}

int pageScrollChunks(double regionHeight) {
  if (!(regionHeight > 0) || !std::isfinite(regionHeight)) {
    return 1;
  }
  return static_cast<int>(std::clamp(std::round(regionHeight * 0.9 / 240), 1.0, 3.0));
}

std::optional<NormalizedAccessibilityFrame> normalizedFrame(const AccessibilityRect& element,
                                                            const AccessibilityRect& window) {
  if (!(window.width > 0) || !(window.height > 0)) {
    return std::nullopt;
  }
  return NormalizedAccessibilityFrame{(element.minX() - window.minX()) / window.width,
                                      (element.minY() - window.minY()) / window.height,
                                      element.width / window.width, element.height / window.height};
}

ScrollRegionMatch bestMatchIndex(const std::vector<ScrollRegionDescriptor>& descriptors,
                                 const ScrollRegionTarget& recorded) {
  struct Eligible {
    std::size_t index;
    int score;
  };
  std::vector<Eligible> eligible;
  const std::set<std::string> recordedTokens = scrollTokens(recorded.context);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    const ScrollRegionDescriptor& descriptor = descriptors[i];
    if (descriptor.role != recorded.role) {
      continue;
    }
    int score = 0;
    bool evidence = false;
    if (scrollValuesMatch(descriptor.identifier, recorded.identifier)) {
      score += 500;
      evidence = true;
    }
    if (scrollValuesMatch(descriptor.context, recorded.context)) {
      score += 160;
      evidence = true;
    } else {
      const std::set<std::string> tokens = scrollTokens(descriptor.context);
      if (!tokens.empty() && !recordedTokens.empty()) {
        const auto shared = static_cast<double>(std::ranges::count_if(
            tokens, [&](const std::string& token) { return recordedTokens.contains(token); }));
        if (shared / static_cast<double>(std::max(tokens.size(), recordedTokens.size())) >= 0.5) {
          score += 90;
          evidence = true;
        }
      }
    }
    if (recorded.normalizedFrame && descriptor.windowFrame.width > 0 &&
        descriptor.windowFrame.height > 0) {
      if (auto frame = normalizedFrame(descriptor.frame, descriptor.windowFrame)) {
        const NormalizedAccessibilityFrame& learned = *recorded.normalizedFrame;
        const double distance = std::abs(frame->x - learned.x) + std::abs(frame->y - learned.y) +
                                std::abs(frame->width - learned.width) +
                                std::abs(frame->height - learned.height);
        score += geometryScore(distance);
        if (distance <= 0.08) {
          evidence = true;
        }
      }
    }
    if (evidence && score >= 120) {
      eligible.push_back({i, score});
    }
  }
  if (eligible.empty()) {
    return ScrollRegionMatchFailed{ScrollPageOutcome::regionMismatch};
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < eligible.size(); ++k) {
    if (eligible[k].score > eligible[best].score) {
      best = k;
    }
  }
  std::optional<int> runnerUp;
  for (std::size_t k = 0; k < eligible.size(); ++k) {
    if (k != best && (!runnerUp || eligible[k].score > *runnerUp)) {
      runnerUp = eligible[k].score;
    }
  }
  if (runnerUp && eligible[best].score - *runnerUp < 40) {
    return ScrollRegionMatchFailed{ScrollPageOutcome::ambiguous};
  }
  return ScrollRegionMatched{eligible[best].index};
}

std::optional<std::size_t> presetCandidateIndex(
    const std::vector<ScrollRegionDescriptor>& descriptors) {
  if (descriptors.empty()) {
    return std::nullopt;
  }
  auto preferred = [](const ScrollRegionDescriptor& d) {
    return d.windowFrame.width > 0 && d.frame.width / d.windowFrame.width >= 0.45;
  };
  const bool anyPreferred = std::ranges::any_of(descriptors, preferred);
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (anyPreferred && !preferred(descriptors[i])) {
      continue;
    }
    if (!chosen || area(descriptors[i].frame) > area(descriptors[*chosen].frame)) {
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace kestrune::ScrollRegionRule
