#pragma once

// The pure rules of scroll regions: validity of a learned frame, the number of wheel chunks for a
// region, an element's frame as fractions of its window, and the scoring that finds a learned
// area again among the scroll areas of a window. Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Kestrune/keyboard/AccessibilityRect.h"
#include "Kestrune/keyboard/NormalizedAccessibilityFrame.h"
#include "Kestrune/keyboard/ScrollPageOutcome.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"

namespace kestrune {

// One scroll area found in a window.
struct ScrollRegionDescriptor {
  std::string role;
  std::string identifier;  // empty when it has none
  std::string context;     // ancestry tokens of the area
  AccessibilityRect frame;
  AccessibilityRect windowFrame;
  friend bool operator==(const ScrollRegionDescriptor&, const ScrollRegionDescriptor&) = default;
};

// The outcome of matching a learned target: the index of the chosen descriptor in the list that
// was searched, or why none was chosen (regionMismatch or ambiguous).
struct ScrollRegionMatched {
  std::size_t index = 0;
  friend bool operator==(const ScrollRegionMatched&, const ScrollRegionMatched&) = default;
};
struct ScrollRegionMatchFailed {
  ScrollPageOutcome outcome = ScrollPageOutcome::regionMismatch;
  friend bool operator==(const ScrollRegionMatchFailed&, const ScrollRegionMatchFailed&) = default;
};
using ScrollRegionMatch = std::variant<ScrollRegionMatched, ScrollRegionMatchFailed>;

namespace ScrollRegionRule {

// Whether a learned frame can be mapped back into a window: all four values finite, a positive
// width and height, its origin inside the window, and its right and bottom edges at most
// 0.0001 past the window's.
bool isValid(const NormalizedAccessibilityFrame& normalizedFrame);

// How many 20-line wheel chunks make one page of a region this high: 1 to 3. A height that is
// not positive, or not a number, gives 1.
int pageScrollChunks(double regionHeight);

// The element's frame as fractions of the window's; none when the window has no area. Not
// clamped: validity is judged apart.
std::optional<NormalizedAccessibilityFrame> normalizedFrame(const AccessibilityRect& elementFrame,
                                                            const AccessibilityRect& windowFrame);

// Scores each descriptor of the recorded role by identifier, context and geometry and picks the
// clear winner; two eligible areas less than 40 points apart are ambiguous.
ScrollRegionMatch bestMatchIndex(const std::vector<ScrollRegionDescriptor>& descriptors,
                                 const ScrollRegionTarget& recorded);

// The container a preset application scrolls: the largest of those at least 45 % as wide as
// their window, else the largest of all; none for an empty list.
std::optional<std::size_t> presetCandidateIndex(
    const std::vector<ScrollRegionDescriptor>& descriptors);

}  // namespace ScrollRegionRule

}  // namespace kestrune
