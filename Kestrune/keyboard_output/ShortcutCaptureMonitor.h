#pragma once

// The recorder of the shortcut editors: while it runs, an active session-level tap on the
// event-tap thread swallows every key down and every press and release of the nine modifier
// keys, so nothing typed reaches the focused application, and it reports once either the first
// key down with the modifiers it carries or one modifier key pressed and released on its own.
// After that it keeps swallowing until stopped. The application's own marked events pass.
// Threads: start() and stop() on the main queue, handle() on the event-tap thread; one lock
// serialises them and is never held while the result is dispatched or delivered.

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/Expected.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Platform/events/InputEvent.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class Accessibility;
class InputSession;
}  // namespace lumaro::platform

namespace kestrune {

class EventTapRunLoop;

enum class ShortcutCaptureStartFailure { accessibilityPermissionRequired, eventTapUnavailable };

class ShortcutCaptureMonitor final {
 public:
  // Key down (10) and flags changed (12). Key ups are not tapped: the release of a swallowed
  // key reaches the focused application.
  static constexpr std::uint64_t kCaptureEventMask = 0x1400;

  using MakeShortcut = std::function<CustomKeyboardShortcut(const KeyEvent&)>;
  using DispatchCallback = std::function<void(std::function<void()>)>;

  // Everything referenced outlives the monitor.
  struct Dependencies {
    lumaro::platform::InputSession& events;
    EventTapRunLoop& eventTapRunLoop;
    // Where results are delivered by default, and what "main thread" means in the log.
    lumaro::MainQueue& mainQueue;
    // Asked for trust by default.
    const lumaro::platform::Accessibility& accessibility;
  };

  // Each empty member takes its default.
  struct Options {
    // Default: the key code, the event's modifier flags in their normal form, and the label
    // the shortcut vocabulary gives the key.
    MakeShortcut makeShortcut;
    // Default: whether the process is trusted for Accessibility.
    std::function<bool()> accessibilityTrusted;
    // Default: posted to the main queue.
    DispatchCallback dispatchCallback;
  };

  ShortcutCaptureMonitor(Dependencies dependencies,
                         std::function<void(CustomKeyboardShortcut)> onCapture,
                         Options options = {});
  ShortcutCaptureMonitor(const ShortcutCaptureMonitor&) = delete;
  ShortcutCaptureMonitor& operator=(const ShortcutCaptureMonitor&) = delete;
  // Stops first, so that no tap callback reaches the monitor afterwards.
  ~ShortcutCaptureMonitor();

  // Installs the tap after resetting the run; succeeds at once when already running.
  lumaro::Expected<void, ShortcutCaptureStartFailure> start();
  // Removes the tap; harmless when stopped. A result already dispatched still arrives.
  void stop();
  bool isRunning() const;

  // The tap's decision for one event (or a disabled notice); true swallows it.
  bool handle(std::uint32_t type, const lumaro::platform::InputEvent& event);

  struct Core;

 private:
  lumaro::platform::InputSession& events_;
  EventTapRunLoop& eventTapRunLoop_;
  std::function<bool()> accessibilityTrusted_;
  // Shared with the tap's callback, which holds it weakly and keeps it alive only while it runs.
  std::shared_ptr<Core> core_;
};

}  // namespace kestrune
