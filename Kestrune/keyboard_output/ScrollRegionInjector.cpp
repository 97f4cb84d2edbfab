#include "Kestrune/keyboard_output/ScrollRegionInjector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard/ScrollRegionRule.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Kestrune/keyboard_output/ScrollRegionPreset.h"
#include "Platform/events/InputSession.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

using lumaro::platform::EventSourceState;
using lumaro::platform::EventTapLocation;
using lumaro::platform::InputSession;
using lumaro::platform::ScreenPoint;
using lumaro::platform::ScrollUnit;

// A bundle identifier in a log line: "-" when there is none, otherwise its token (another
// application's text cannot forge fields or lines).
std::string scrollBundleField(const std::optional<std::string>& bundleIdentifier) {
  return bundleIdentifier ? logtext::stableToken(*bundleIdentifier) : std::string("-");
}

ScreenPoint scrollMidpoint(const AccessibilityRect& rect) {
  return ScreenPoint{rect.midX(), rect.midY()};
}

AccessibilityRect mapIntoWindow(const NormalizedAccessibilityFrame& frame,
                                const AccessibilityRect& window) {
  return {window.minX() + frame.x * window.width, window.minY() + frame.y * window.height,
          frame.width * window.width, frame.height * window.height};
}

// One wheel event of the amount in the unit at the point, posted at the HID level; false when
// the source or the event cannot be made.
bool postScrollWheel(InputSession& events, ScrollUnit unit, std::int32_t amount,
                     ScreenPoint point) {
  auto source = events.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return false;
  }
  auto event = events.createScrollWheelEvent(&*source, unit, amount, 0);
  if (!event) {
    return false;
  }
  event->location = point;
  events.post(EventTapLocation::hid, *event);
  return true;
}

ScrollPageResult unverified(ScrollPageOutcome outcome) {
  return ScrollPageResult{outcome, std::nullopt};
}

}  // namespace

std::uint64_t ScrollPageGeneration::advance() {
  std::lock_guard lock(mutex_);
  return ++value_;
}

std::uint64_t ScrollPageGeneration::current() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void PageWheelCompletion::complete(bool allPosted) {
  {
    std::lock_guard lock(mutex_);
    if (result_) {
      return;
    }
    result_ = allPosted;
  }
  ended_.notify_all();
}

std::optional<bool> PageWheelCompletion::result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

std::optional<bool> PageWheelCompletion::waitFor(lumaro::Duration timeout) {
  std::unique_lock lock(mutex_);
  ended_.wait_for(lock, timeout, [this] { return result_.has_value(); });
  return result_;
}

ScrollRegionInjector::ScrollRegionInjector(Dependencies dependencies)
    : ax_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      events_(dependencies.events),
      clock_(dependencies.clock),
      pageScrollQueue_(dependencies.pageScrollQueue),
      pageGeneration_(dependencies.pageGeneration),
      ownProcessIdentifier_(dependencies.ownProcessIdentifier),
      pause_(dependencies.pause),
      waitForRun_(std::move(dependencies.waitForRun)),
      ownWindowHeight_(std::move(dependencies.ownWindowHeight)),
      discovery_({dependencies.accessibility, dependencies.workspace, dependencies.clock,
                  dependencies.ownProcessIdentifier}) {
  if (!waitForRun_) {
    waitForRun_ = [](PageWheelCompletion& completion, lumaro::Duration timeout) {
      return completion.waitFor(timeout);
    };
  }
}

ScrollPageResult ScrollRegionInjector::scrollPage(
    ScrollPageDirection direction, const std::optional<ScrollRegionTarget>& learnedTarget,
    bool verifyMovement) {
  const auto start = clock_.uptime();
  const ScrollPageResult result = performScroll(direction, learnedTarget, verifyMovement);
  auto front = workspace_.frontmostApplication();
  const std::string strategy =
      learnedTarget ? std::string(lumaro::toRaw(learnedTarget->strategy)) : "preset";
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - start).count();
  lumaro::writeLog(
      "SCROLL PAGE bundle=" + scrollBundleField(front ? front->bundleIdentifier : std::nullopt) +
      " direction=" + std::string(lumaro::toRaw(direction)) + " strategy=" + strategy +
      " result=" + std::string(lumaro::toRaw(result.outcome)) +
      " verified=" + std::string(verifiedMovementText(result.verifiedMovement)) +
      " elapsed_ms=" + std::to_string(elapsed));
  return result;
}

ScrollPageResult ScrollRegionInjector::performScroll(
    ScrollPageDirection direction, const std::optional<ScrollRegionTarget>& learnedTarget,
    bool verifyMovement) {
  if (!ax_.isProcessTrusted()) {
    return unverified(ScrollPageOutcome::accessibilityUnavailable);
  }
  auto front = workspace_.frontmostApplication();
  if (!front || !front->bundleIdentifier) {
    return unverified(ScrollPageOutcome::noFrontmostApplication);
  }
  const std::string& bundle = *front->bundleIdentifier;
  if (front->processIdentifier == ownProcessIdentifier_) {
    const ScrollPageResult result = scrollOwnWindow(direction == ScrollPageDirection::up, 1);
    lumaro::writeLog("SCROLL PAGE bundle=" + logtext::stableToken(bundle) +
                     " direction=" + std::string(lumaro::toRaw(direction)) + " result=" +
                     std::string(lumaro::toRaw(result.outcome)) + " reason=self_process");
    return result;
  }
  const AccessibilityElement application = ax_.applicationElement(front->processIdentifier);
  auto window = discovery_.focusedWindow(application);
  if (!window) {
    return unverified(ScrollPageOutcome::regionUnavailable);
  }
  const AccessibilityRect windowFrame = discovery_.frame(*window).value_or(AccessibilityRect{});
  const auto validator = makeTargetValidator(*window, windowFrame, front->processIdentifier);
  const bool windowHasArea = windowFrame.width > 0 && windowFrame.height > 0;

  if (learnedTarget && !isScrollContainerRole(learnedTarget->role)) {
    // The learning stored a window or a plain element: its frame is scrolled directly.
    if (!learnedTarget->normalizedFrame ||
        !ScrollRegionRule::isValid(*learnedTarget->normalizedFrame) || !windowHasArea) {
      return unverified(ScrollPageOutcome::regionUnavailable);
    }
    return scrollRect(mapIntoWindow(*learnedTarget->normalizedFrame, windowFrame), *window,
                      direction, verifyMovement, validator);
  }

  std::optional<ScrollAreaCandidate> candidate;
  if (learnedTarget) {
    candidate =
        discovery_.candidateAtLearnedPoint(*learnedTarget, windowFrame, front->processIdentifier);
    if (!candidate) {
      auto scanned = discovery_.scrollCandidates(*window, windowFrame);
      std::vector<ScrollRegionDescriptor> descriptors;
      for (const auto& found : scanned) {
        descriptors.push_back(found.descriptor);
      }
      const ScrollRegionMatch match = ScrollRegionRule::bestMatchIndex(descriptors, *learnedTarget);
      if (const auto* failed = std::get_if<ScrollRegionMatchFailed>(&match)) {
        return unverified(failed->outcome);
      }
      candidate = scanned[std::get<ScrollRegionMatched>(match).index];
    }
  } else {
    auto scanned = discovery_.scrollCandidates(*window, windowFrame);
    auto rule = ScrollRegionPreset::rule(bundle);
    if (!rule) {
      return unverified(ScrollPageOutcome::needsCalibration);
    }
    if (rule->kind == ScrollRegionPreset::Kind::windowRect) {
      return scrollRect(windowFrame, *window, direction, verifyMovement, validator);
    }
    const double windowArea = windowFrame.width * windowFrame.height;
    std::vector<ScrollAreaCandidate> filtered;
    std::vector<ScrollRegionDescriptor> descriptors;
    for (auto& found : scanned) {
      const double area = found.descriptor.frame.width * found.descriptor.frame.height;
      if (area > 0 && windowArea > 0 &&
          area / windowArea >= ScrollAreaDiscovery::kSmallestWindowShare &&
          area / windowArea <= ScrollAreaDiscovery::kLargestWindowShare) {
        descriptors.push_back(found.descriptor);
        filtered.push_back(std::move(found));
      }
    }
    auto index = ScrollRegionRule::presetCandidateIndex(descriptors);
    if (!index) {
      return scrollRect(windowFrame, *window, direction, verifyMovement, validator);
    }
    candidate = filtered[*index];
  }

  const AccessibilityRect& areaFrame = candidate->descriptor.frame;
  const Signature before = verifyMovement ? structuralSignature(*window, areaFrame) : Signature{};
  const auto offered = discovery_.actions(candidate->element);
  if (std::ranges::find(offered, "AXScrollUpByPage") != offered.end()) {
    const char* action =
        direction == ScrollPageDirection::up ? "AXScrollUpByPage" : "AXScrollDownByPage";
    if (ax_.performAction(candidate->element, action)) {
      if (!verifyMovement || before.empty()) {
        return unverified(ScrollPageOutcome::scrolledByPageAction);
      }
      return {ScrollPageOutcome::scrolledByPageAction, verifyMoved(before, *window, areaFrame)};
    }
    lumaro::writeLog(std::string("SCROLL PAGE page_action_failed action=") + action +
                     " fallback=wheel bundle=" + logtext::stableToken(bundle));
  }
  const ScrollPageOutcome wheel =
      runPageWheel(direction, ScrollRegionRule::pageScrollChunks(areaFrame.height),
                   scrollMidpoint(areaFrame), validator, verifyMovement);
  if ((wheel == ScrollPageOutcome::scrolledByPixelWheel || wheel == ScrollPageOutcome::queued) &&
      verifyMovement && !before.empty()) {
    return {wheel, verifyMoved(before, *window, areaFrame)};
  }
  return unverified(wheel);
}

ScrollPageResult ScrollRegionInjector::scrollRect(const AccessibilityRect& rect,
                                                  AccessibilityElement window,
                                                  ScrollPageDirection direction,
                                                  bool verifyMovement,
                                                  const std::function<bool()>& isValidTarget) {
  if (rect.width < ScrollAreaDiscovery::kSmallestSide ||
      rect.height < ScrollAreaDiscovery::kSmallestSide) {
    return unverified(ScrollPageOutcome::regionUnavailable);
  }
  const Signature before = verifyMovement ? structuralSignature(window, rect) : Signature{};
  const ScrollPageOutcome outcome =
      runPageWheel(direction, ScrollRegionRule::pageScrollChunks(rect.height), scrollMidpoint(rect),
                   isValidTarget, verifyMovement);
  if (outcome != ScrollPageOutcome::scrolledByPixelWheel && outcome != ScrollPageOutcome::queued) {
    return unverified(outcome);
  }
  if (verifyMovement && !before.empty()) {
    return {outcome, verifyMoved(before, window, rect)};
  }
  return unverified(outcome);
}

ScrollPageOutcome ScrollRegionInjector::runPageWheel(ScrollPageDirection direction, int chunks,
                                                     ScreenPoint point,
                                                     std::function<bool()> isValidTarget,
                                                     bool waitForCompletion) {
  auto completion = std::make_shared<PageWheelCompletion>();
  if (chunks < 1) {
    return ScrollPageOutcome::eventFailed;
  }
  const std::uint64_t generation = pageGeneration_.advance();
  lumaro::writeLog("SCROLL PAGE wheel chunks=" + std::to_string(chunks) +
                   " lines_per_chunk=20 interval_ms=60 state=queued");
  const std::int32_t amount =
      direction == ScrollPageDirection::up ? kLinesPerChunk : -kLinesPerChunk;
  // The run holds only what outlives it: the host's services, the shared generation, the pause
  // and copies of the functions it calls.
  pageScrollQueue_.post([&events = events_, &pageGeneration = pageGeneration_, &pause = pause_,
                         validator = std::move(isValidTarget), completion, generation, chunks,
                         amount, point] {
    for (int i = 0; i < chunks; ++i) {
      const char* reason = nullptr;
      if (pageGeneration.current() != generation) {
        reason = "superseded";
      } else if (!validator()) {
        reason = "target_changed";
      } else if (!postScrollWheel(events, ScrollUnit::line, amount, point)) {
        reason = "event_failed";
      }
      if (reason != nullptr) {
        lumaro::writeLog(std::string("SCROLL PAGE wheel aborted reason=") + reason +
                         " sent=" + std::to_string(i));
        completion->complete(false);
        return;
      }
      if (i + 1 < chunks) {
        pause.pause(kChunkInterval);
      }
    }
    lumaro::writeLog("SCROLL PAGE wheel completed chunks=" + std::to_string(chunks));
    completion->complete(true);
  });
  if (!waitForCompletion) {
    return ScrollPageOutcome::queued;
  }
  const std::optional<bool> allPosted = waitForRun_(*completion, kLongestWait);
  return allPosted.value_or(false) ? ScrollPageOutcome::scrolledByPixelWheel
                                   : ScrollPageOutcome::cancelled;
}

std::function<bool()> ScrollRegionInjector::makeTargetValidator(
    AccessibilityElement window, const AccessibilityRect& expectedFrame,
    std::int32_t processIdentifier) const {
  const std::optional<std::int64_t> number = discovery_.windowNumber(window);
  return [&workspace = workspace_, &ax = ax_, window, expectedFrame, processIdentifier, number] {
    auto front = workspace.frontmostApplication();
    if (!front || front->processIdentifier != processIdentifier) {
      return false;
    }
    if (number) {
      if (auto now = scrollWindowNumber(ax, window); now && *now != *number) {
        return false;
      }
    }
    auto frame = scrollAreaFrame(ax, window);
    return frame && std::abs(frame->x - expectedFrame.x) <= kFrameTolerance &&
           std::abs(frame->y - expectedFrame.y) <= kFrameTolerance &&
           std::abs(frame->width - expectedFrame.width) <= kFrameTolerance &&
           std::abs(frame->height - expectedFrame.height) <= kFrameTolerance;
  };
}

ScrollPageResult ScrollRegionInjector::scrollOwnWindow(bool towardTop, int pages) {
  // The pointer's place is always known to the input session here.
  const ScreenPoint pointer = events_.pointerLocation();
  std::optional<double> height = ownWindowHeight_ ? ownWindowHeight_() : std::nullopt;
  const double windowHeight = height && std::isfinite(*height) ? *height : kOwnWindowFallbackHeight;
  const double magnitude =
      std::min(std::round(std::max(windowHeight * pages, kOwnWindowSmallestAmount)),
               static_cast<double>(INT32_MAX));
  const auto amount = static_cast<std::int32_t>(towardTop ? magnitude : -magnitude);
  if (!postScrollWheel(events_, ScrollUnit::pixel, amount, pointer)) {
    return unverified(ScrollPageOutcome::eventFailed);
  }
  return unverified(ScrollPageOutcome::scrolledByPixelWheel);
}

ScrollRegionInjector::Signature ScrollRegionInjector::structuralSignature(
    AccessibilityElement root, const std::optional<AccessibilityRect>& region) const {
  Signature signature;
  std::vector<AccessibilityElement> stack{root};
  int visited = 0;
  while (!stack.empty() && visited < kSignatureElementLimit &&
         signature.size() < kSignatureEntryLimit) {
    const AccessibilityElement element = stack.back();
    stack.pop_back();
    ++visited;
    const std::string role = axString(ax_, element, "AXRole");
    if (role == "AXStaticText" || role == "AXImage" || role == "AXButton") {
      const std::string identifier = axString(ax_, element, "AXIdentifier");
      if (!identifier.empty()) {
        if (auto frame = discovery_.frame(element);
            frame && (!region || region->intersects(*frame))) {
          signature.insert_or_assign(
              role + ":" + identifier + ":" +
                  std::to_string(static_cast<long long>(std::trunc(frame->width))) + "x" +
                  std::to_string(static_cast<long long>(std::trunc(frame->height))),
              frame->minY());
        }
      }
    }
    for (AccessibilityElement child : axElements(ax_, element, "AXChildren")) {
      stack.push_back(child);
    }
  }
  return signature;
}

bool ScrollRegionInjector::verifyMoved(const Signature& before, AccessibilityElement root,
                                       const std::optional<AccessibilityRect>& region) {
  pause_.pause(kVerificationPause);
  const Signature after = structuralSignature(root, region);
  return std::ranges::any_of(before, [&after](const auto& entry) {
    auto found = after.find(entry.first);
    return found != after.end() && std::abs(found->second - entry.second) > 1;
  });
}

AccessibilityRect ScrollRegionInjector::edgeRegionRect(
    const std::optional<ScrollRegionTarget>& target, const AccessibilityRect& windowFrame) const {
  if (target && target->normalizedFrame && ScrollRegionRule::isValid(*target->normalizedFrame) &&
      windowFrame.width > 0 && windowFrame.height > 0) {
    return mapIntoWindow(*target->normalizedFrame, windowFrame);
  }
  return windowFrame;
}

ScrollPageResult ScrollRegionInjector::scrollToEdge(
    ScrollEdge edge, const std::optional<ScrollRegionTarget>& learnedTarget) {
  if (!ax_.isProcessTrusted()) {
    return unverified(ScrollPageOutcome::accessibilityUnavailable);
  }
  auto front = workspace_.frontmostApplication();
  if (!front || !front->bundleIdentifier) {
    return unverified(ScrollPageOutcome::noFrontmostApplication);
  }
  const std::string bundle = logtext::stableToken(*front->bundleIdentifier);
  const bool towardTop = edge == ScrollEdge::top;
  if (front->processIdentifier == ownProcessIdentifier_) {
    const ScrollPageResult result = scrollOwnWindow(towardTop, 6);
    lumaro::writeLog("SCROLL EDGE bundle=" + bundle + " edge=" + std::string(lumaro::toRaw(edge)) +
                     " result=" + std::string(lumaro::toRaw(result.outcome)) +
                     " reason=self_process");
    return result;
  }
  auto window = discovery_.focusedWindow(ax_.applicationElement(front->processIdentifier));
  if (!window) {
    return unverified(ScrollPageOutcome::regionUnavailable);
  }
  const AccessibilityRect windowFrame = discovery_.frame(*window).value_or(AccessibilityRect{});
  const AccessibilityRect region = edgeRegionRect(learnedTarget, windowFrame);
  const auto stillSameWindow = makeTargetValidator(*window, windowFrame, front->processIdentifier);
  const Signature before = structuralSignature(*window, region);
  const ScreenPoint aim = scrollMidpoint(region);

  ScrollPageOutcome outcome = ScrollPageOutcome::cancelled;
  int remaining = kEdgeLines;
  while (true) {
    if (!stillSameWindow()) {
      outcome = ScrollPageOutcome::cancelled;
      break;
    }
    const int step = std::min(remaining, kEdgeStepLines);
    if (!postScrollWheel(events_, ScrollUnit::line, towardTop ? step : -step, aim)) {
      outcome = ScrollPageOutcome::eventFailed;
      break;
    }
    remaining -= step;
    outcome = ScrollPageOutcome::scrolledByPixelWheel;
    if (remaining < 1) {
      break;
    }
    pause_.pause(kChunkInterval);
  }
  lumaro::writeLog("SCROLL EDGE bundle=" + bundle + " edge=" + std::string(lumaro::toRaw(edge)) +
                   " lines=600 result=" + std::string(lumaro::toRaw(outcome)));
  if (outcome != ScrollPageOutcome::scrolledByPixelWheel) {
    return unverified(outcome);
  }
  if (before.empty()) {
    return unverified(ScrollPageOutcome::scrolledToEdge);
  }
  return {ScrollPageOutcome::scrolledToEdge, verifyMoved(before, *window, region)};
}

}  // namespace kestrune
