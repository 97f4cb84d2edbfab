#pragma once

// The remote's page and edge scrolls of the frontmost application: finds the scroll area (a
// learned target, else a preset rule), asks it to scroll by one page through its accessibility
// page actions, and falls back to line-wheel events aimed at its middle. Wheel chunks of page
// scrolls are paced on the shared page-scroll queue, stop when a newer page scroll starts or the
// window changes, and may be waited for; on request the content's movement is verified.
// The public calls run on the caller's thread, from any thread, and block it only for their
// pauses (and, when verifying, the wait for the chunks).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Kestrune/keyboard/ScrollPageOutcome.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"
#include "Kestrune/keyboard_output/ScrollAreaDiscovery.h"
#include "Kestrune/keyboard_output/ThreadPause.h"

namespace lumaro {
class WorkQueue;
}
namespace lumaro::platform {
class InputSession;
struct ScreenPoint;
}  // namespace lumaro::platform

namespace kestrune {

// The number of the latest page-wheel run; a run stops as soon as it is no longer the latest.
// Any thread.
class ScrollPageGeneration final {
 public:
  // Starts a new run and answers its number.
  std::uint64_t advance();
  std::uint64_t current() const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t value_ = 0;
};

// The end of one page-wheel run, shared by the run and a caller that waits for it. Any thread.
class PageWheelCompletion final {
 public:
  // The run ended: true when every chunk was posted. Only the first call counts.
  void complete(bool allPosted);
  // None while the run goes on.
  std::optional<bool> result() const;
  // Blocks the calling thread until the run ends or the time-out passes; none on time-out.
  std::optional<bool> waitFor(lumaro::Duration timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<bool> result_;
};

class ScrollRegionInjector final {
 public:
  static constexpr int kLinesPerChunk = 20;
  static constexpr lumaro::Duration kChunkInterval = std::chrono::milliseconds(60);
  static constexpr lumaro::Duration kVerificationPause = std::chrono::milliseconds(350);
  static constexpr lumaro::Duration kLongestWait = std::chrono::seconds(2);
  static constexpr int kEdgeLines = 600;
  static constexpr int kEdgeStepLines = 150;
  static constexpr double kFrameTolerance = 2;
  static constexpr double kOwnWindowSmallestAmount = 240;
  static constexpr double kOwnWindowFallbackHeight = 600;
  static constexpr int kSignatureElementLimit = 4000;
  static constexpr std::size_t kSignatureEntryLimit = 600;

  // Blocks until the run ends or the time-out passes; answers the run's result, none on time-out.
  using RunWait = std::function<std::optional<bool>(PageWheelCompletion&, lumaro::Duration)>;

  // The accessibility tree, workspace, input session, clock, queue, generation and pause must
  // outlive the injector and every run it queued (the keyboard context owns the queue and
  // generation).
  struct Dependencies {
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    lumaro::platform::InputSession& events;
    const lumaro::Clock& clock;
    // Where wheel chunks of page scrolls run, one run after another.
    lumaro::WorkQueue& pageScrollQueue;
    ScrollPageGeneration& pageGeneration;
    // Holds the calling thread, or the page-scroll queue's, between wheel chunks and before a
    // verification.
    ThreadPause& pause;
    std::int32_t ownProcessIdentifier = 0;
    // Empty: the caller blocks on the completion for real time.
    RunWait waitForRun;
    // The height of this application's key window, else of its main window; empty or none: 600.
    std::function<std::optional<double>()> ownWindowHeight;
  };

  explicit ScrollRegionInjector(Dependencies dependencies);
  ScrollRegionInjector(const ScrollRegionInjector&) = delete;
  ScrollRegionInjector& operator=(const ScrollRegionInjector&) = delete;

  // One page up or down of the frontmost application's region; writes the summary line.
  ScrollPageResult scrollPage(ScrollPageDirection direction,
                              const std::optional<ScrollRegionTarget>& learnedTarget,
                              bool verifyMovement);
  // The region to its top or bottom: 600 lines in steps of 150.
  ScrollPageResult scrollToEdge(ScrollEdge edge,
                                const std::optional<ScrollRegionTarget>& learnedTarget);

  ScrollAreaDiscovery& discovery() { return discovery_; }

 private:
  using Signature = std::map<std::string, double>;

  ScrollPageResult performScroll(ScrollPageDirection direction,
                                 const std::optional<ScrollRegionTarget>& learnedTarget,
                                 bool verifyMovement);
  ScrollPageResult scrollRect(const AccessibilityRect& rect,
                              lumaro::platform::AccessibilityElement window,
                              ScrollPageDirection direction, bool verifyMovement,
                              const std::function<bool()>& isValidTarget);
  ScrollPageOutcome runPageWheel(ScrollPageDirection direction, int chunks,
                                 lumaro::platform::ScreenPoint point,
                                 std::function<bool()> isValidTarget, bool waitForCompletion);
  std::function<bool()> makeTargetValidator(lumaro::platform::AccessibilityElement window,
                                            const AccessibilityRect& expectedFrame,
                                            std::int32_t processIdentifier) const;
  ScrollPageResult scrollOwnWindow(bool towardTop, int pages);
  Signature structuralSignature(lumaro::platform::AccessibilityElement root,
                                const std::optional<AccessibilityRect>& region) const;
  // Pauses, reads the signature again and answers whether some entry moved by over a point.
  bool verifyMoved(const Signature& before, lumaro::platform::AccessibilityElement root,
                   const std::optional<AccessibilityRect>& region);
  AccessibilityRect edgeRegionRect(const std::optional<ScrollRegionTarget>& target,
                                   const AccessibilityRect& windowFrame) const;

  lumaro::platform::Accessibility& ax_;
  const lumaro::platform::Workspace& workspace_;
  lumaro::platform::InputSession& events_;
  const lumaro::Clock& clock_;
  lumaro::WorkQueue& pageScrollQueue_;
  ScrollPageGeneration& pageGeneration_;
  std::int32_t ownProcessIdentifier_;
  ThreadPause& pause_;
  RunWait waitForRun_;
  std::function<std::optional<double>()> ownWindowHeight_;
  ScrollAreaDiscovery discovery_;
};

}  // namespace kestrune
