#include "Kestrune/keyboard_output/AccessibilityTextCandidates.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

// The four attributes that list children, in the order they are read; they overlap heavily.
constexpr std::array<std::string_view, 4> kCandidateChildAttributes = {
    "AXChildrenInNavigationOrder", "AXVisibleChildren", "AXContents", "AXChildren"};

struct PendingElement {
  AccessibilityElement element;
  std::string context;
  bool selectedContext = false;
};

bool isTextInputRole(std::string_view role) {
  return role == "AXTextArea" || role == "AXTextField";
}

template <std::size_t N>
bool containsAnyTerm(const std::string& lowered, const std::array<std::string_view, N>& terms) {
  return std::ranges::any_of(
      terms, [&lowered](std::string_view term) { return lowered.find(term) != std::string::npos; });
}

std::string joinNonEmpty(const std::string& first, const std::string& second) {
  if (first.empty()) {
    return second;
  }
  if (second.empty()) {
    return first;
  }
  return first + " " + second;
}

}  // namespace

std::vector<AccessibilityTextCandidateMatch> accessibilityTextCandidates(
    const Accessibility& ax, AccessibilityElement root) {
  const std::optional<AccessibilityRect> windowFrame = axFrame(ax, root);
  std::vector<PendingElement> stack;
  stack.push_back({root, axSemanticText(ax, root), axBool(ax, root, "AXSelected") == true});
  // Elements seen so far by hash; equal hashes may still be different elements.
  std::unordered_map<std::uint64_t, std::vector<AccessibilityElement>> seen;
  seen[root.hash()].push_back(root);

  std::vector<AccessibilityTextCandidateMatch> result;
  std::size_t processed = 0;
  while (!stack.empty()) {
    PendingElement entry = std::move(stack.back());
    stack.pop_back();
    if (processed == kAccessibilityWalkLimit) {
      break;
    }
    const std::string combined = joinNonEmpty(entry.context, axSemanticText(ax, entry.element));
    const std::string role = axString(ax, entry.element, "AXRole");
    const std::optional<AccessibilityRect> frame = axFrame(ax, entry.element);
    const bool selected = entry.selectedContext || axBool(ax, entry.element, "AXSelected") == true;
    if (isTextInputRole(role)) {
      result.push_back({entry.element,
                        {.role = role,
                         .identifier = axString(ax, entry.element, "AXIdentifier"),
                         .title = axString(ax, entry.element, "AXTitle"),
                         .description = axString(ax, entry.element, "AXDescription"),
                         .help = axString(ax, entry.element, "AXHelp"),
                         .placeholder = axString(ax, entry.element, "AXPlaceholderValue"),
                         .context = combined,
                         .frame = frame,
                         .enabled = axBool(ax, entry.element, "AXEnabled").value_or(true),
                         .focused = axBool(ax, entry.element, "AXFocused") == true,
                         .selectedContext = selected}});
    }
    ++processed;
    const std::string childContext = lastCharacters(combined, kAccessibilityContextLimit);

    std::vector<AccessibilityElement> children;
    for (std::string_view attribute : kCandidateChildAttributes) {
      for (AccessibilityElement child : axElements(ax, entry.element, attribute)) {
        auto& bucket = seen[child.hash()];
        if (std::ranges::find(bucket, child) != bucket.end()) {
          continue;
        }
        bucket.push_back(child);
        children.push_back(child);
      }
    }
    std::vector<std::pair<long, AccessibilityElement>> prioritised;
    prioritised.reserve(children.size());
    for (AccessibilityElement child : children) {
      prioritised.emplace_back(accessibilityTraversalPriority(axString(ax, child, "AXRole"),
                                                              axFrame(ax, child), windowFrame),
                               child);
    }
    std::ranges::stable_sort(prioritised, {}, &std::pair<long, AccessibilityElement>::first);
    for (const auto& [priority, child] : prioritised) {
      stack.push_back({child, childContext, selected});
    }
  }
  return result;
}

long accessibilityTraversalPriority(std::string_view role,
                                    const std::optional<AccessibilityRect>& frame,
                                    const std::optional<AccessibilityRect>& windowFrame) {
  long priority = isTextInputRole(role) ? 1'000'000 : 0;
  if (!frame || !windowFrame || !(windowFrame->width > 0) || !(windowFrame->height > 0)) {
    return priority;
  }
  if (frame->intersects(*windowFrame)) {
    priority += 100'000;
  }
  const double relative = (frame->midY() - windowFrame->minY()) / windowFrame->height;
  priority += static_cast<long>(std::clamp(relative, 0.0, 1.0) * 10'000);
  return priority;
}

std::optional<int> composerCandidateScore(const AccessibilityTextCandidate& candidate,
                                          const std::optional<AccessibilityRect>& windowFrame) {
  if (!candidate.enabled || !isTextInputRole(candidate.role)) {
    return std::nullopt;
  }
  const std::string text = lumaro::platform::text::lowercased(
      candidate.identifier + " " + candidate.title + " " + candidate.description + " " +
      candidate.help + " " + candidate.placeholder + " " + candidate.context);
  if (containsAnyTerm(text, kComposerExcludedTerms)) {
    return std::nullopt;
  }
  const bool composer = containsAnyTerm(text, kComposerTerms);
  const bool message = containsAnyTerm(text, kComposerMessageTerms);
  const bool utility = containsAnyTerm(text, kComposerUtilityTerms);
  int score = 0;
  if (candidate.role == "AXTextArea") {
    score = composer ? 170 : message ? 120 : utility ? 130 : 50;
  } else if (composer || message || utility) {
    score = composer ? 120 : message ? 70 : 80;
  } else {
    return std::nullopt;
  }
  if (const auto& frame = candidate.frame) {
    if (frame->width >= 280) {
      score += 25;
    }
    if (frame->height >= 24 && frame->height <= 500) {
      score += 10;
    }
    if (windowFrame && windowFrame->width > 0 && windowFrame->height > 0) {
      if (frame->width / windowFrame->width >= 0.45) {
        score += 30;
      }
      const double relative = (frame->midY() - windowFrame->minY()) / windowFrame->height;
      if (relative >= 0.55) {
        score += 20;
      } else if (relative <= 0.25) {
        score -= 15;
      }
    }
  }
  if (score < 80) {
    return std::nullopt;
  }
  return score;
}

std::optional<std::size_t> bestComposerCandidateIndex(
    const std::vector<AccessibilityTextCandidate>& candidates,
    const std::optional<AccessibilityRect>& windowFrame) {
  std::optional<std::size_t> best;
  int bestScore = 0;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const std::optional<int> score = composerCandidateScore(candidates[index], windowFrame);
    if (score && (!best || *score > bestScore)) {
      best = index;
      bestScore = *score;
    }
  }
  return best;
}

bool accessibilityElementIsFocused(const Accessibility& ax, AccessibilityElement element,
                                   AccessibilityElement applicationElement,
                                   bool requiresApplicationFocusedElement) {
  const std::optional<AccessibilityElement> focused =
      axElement(ax, applicationElement, "AXFocusedUIElement");
  const bool applicationFocused = focused && *focused == element;
  const std::optional<bool> own = axBool(ax, element, "AXFocused");
  if (!own || requiresApplicationFocusedElement) {
    return applicationFocused;
  }
  return applicationFocused || *own;
}

}  // namespace kestrune
