#pragma once

// The keyboard and action output the button road performs its actions through: the injector
// and the instances it is built over (accessibility focusing, the composer focus requests, the
// opening of applications, the region scroller and the host's launcher, composer focus, key
// poster and window scroller). The application owns one for the life of the process, made after
// the keyboard context and its queues, which outlive it. Main queue; the injector's contract
// holds for its callers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class ChildProcesses;
class InputSession;
class WindowList;
class Workspace;
struct ProcessEnvironment;
}  // namespace lumaro::platform

namespace kestrune {

class AccessibilityFocusing;
class ApplicationOpening;
class ComposerFocusRequests;
class FrontmostComposerFocusAccess;
class FrontmostWindowScroller;
class KeyboardContext;
class KeyboardInjector;
class ScrollRegionInjector;
class ScrollRegionTargetStore;
class SessionKeyEventPoster;
class ThreadPause;
class WorkspaceApplicationLauncher;

class KeyboardActionOutput final {
 public:
  // Everything here outlives the output and every attempt it schedules.
  struct Dependencies {
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    lumaro::platform::InputSession& events;
    const lumaro::platform::WindowList& windowList;
    lumaro::platform::ChildProcesses& processes;
    const lumaro::platform::ProcessEnvironment& process;
    lumaro::MainQueue& mainQueue;
    KeyboardContext& keyboard;
    const ScrollRegionTargetStore& scrollTargets;
    // Holds the caller between the edges of a chord and the chunks of a page scroll.
    ThreadPause& pause;
    std::int32_t ownProcessIdentifier = 0;
    // This application's own bundle; none: found like any other application.
    std::optional<std::filesystem::path> ownBundleURL;
  };

  explicit KeyboardActionOutput(Dependencies dependencies);
  ~KeyboardActionOutput();
  KeyboardActionOutput(const KeyboardActionOutput&) = delete;
  KeyboardActionOutput& operator=(const KeyboardActionOutput&) = delete;

  KeyboardInjector& injector() { return *injector_; }
  // What the settings window's application editors open, capture and scroll with.
  ApplicationOpening& opening() { return *opening_; }
  AccessibilityFocusing& focusing() { return *focusing_; }
  ScrollRegionInjector& scrollRegions() { return *scrollRegions_; }

 private:
  std::unique_ptr<AccessibilityFocusing> focusing_;
  // Shared with the attempts they schedule on the focus queue.
  std::shared_ptr<ComposerFocusRequests> composerFocus_;
  std::shared_ptr<ApplicationOpening> opening_;
  std::unique_ptr<ScrollRegionInjector> scrollRegions_;
  std::unique_ptr<WorkspaceApplicationLauncher> launcher_;
  std::unique_ptr<FrontmostComposerFocusAccess> composerFocusAccess_;
  std::unique_ptr<SessionKeyEventPoster> keys_;
  std::unique_ptr<FrontmostWindowScroller> scroller_;
  std::unique_ptr<KeyboardInjector> injector_;
};

}  // namespace kestrune
