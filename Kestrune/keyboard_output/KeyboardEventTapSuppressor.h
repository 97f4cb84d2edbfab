#pragma once

// The application's one swallower of remote duplicates: an active session-level keyboard tap
// on the event-tap thread that swallows the native key and media-key events the HID monitor
// armed it for (within half a second), the auto-repeats of a held remote key and a native
// release that comes before its release arm, and lets everything else pass. Native events carry
// nothing that tells a remote from a keyboard, so they are matched by key and timing alone. The
// tap also hands the application's own marked events to the posted-shortcut observation and
// feeds the physical Fn state from every other event.
// Threads: handle() on the event-tap thread, arm() and prearm() on the HID monitor's threads,
// start() and stop() from the coordinator and the monitor (never concurrently). One lock guards
// the bookkeeping; it is never held while logging, while calling into the tap thread or
// together with the Fn state's lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Foundation/Time.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Platform/events/InputEvent.h"

namespace lumaro::platform {
class InputSession;
}

namespace kestrune {

class EventTapRunLoop;
class ShortcutHardwareModifierState;
class ShortcutSessionObservation;

class KeyboardEventTapSuppressor final : public KeyboardEventSuppressor {
 public:
  // How long an expectation waits for its native event, and how long an arm counts as recent.
  static constexpr lumaro::Duration kExpectationLifetime = std::chrono::milliseconds(500);
  static constexpr lumaro::Duration kRecentArmLifetime = std::chrono::seconds(1);
  static constexpr std::size_t kMaximumExpectations = 32;
  static constexpr std::size_t kMaximumClaimsPerEvent = 8;

  // Everything referenced outlives the suppressor.
  struct Dependencies {
    lumaro::platform::InputSession& events;
    EventTapRunLoop& eventTapRunLoop;
    ShortcutHardwareModifierState& hardwareModifierState;
    ShortcutSessionObservation& observation;
    // Its uptime times every decision.
    const lumaro::Clock& clock;
  };

  explicit KeyboardEventTapSuppressor(Dependencies dependencies);
  KeyboardEventTapSuppressor(const KeyboardEventTapSuppressor&) = delete;
  KeyboardEventTapSuppressor& operator=(const KeyboardEventTapSuppressor&) = delete;
  // Stops first, so that no tap callback reaches the suppressor afterwards.
  ~KeyboardEventTapSuppressor() override;

  bool start() override;
  void stop() override;
  bool isRunning() const override { return running_; }
  void arm(const std::set<RemoteNativeEvent>& nativeEvents, RemoteEventEdge edge) override;
  void prearm(const std::set<RemoteNativeEvent>& nativeEvents) override;
  bool prearmEnabled() const override;

  // The tap's decision for one event (or a disabled notice); true swallows it.
  bool handle(std::uint32_t type, const lumaro::platform::InputEvent& event);

  // Every native event any remote button causes.
  static const std::set<RemoteNativeEvent>& knownNativeEvents();
  // The native event and edge a tapped event is: key downs and ups, and media-key downs and ups
  // of subtype 8; none for everything else.
  static std::optional<std::pair<RemoteNativeEvent, RemoteEventEdge>> descriptor(
      std::uint32_t type, const lumaro::platform::InputEvent& event);
  // "key126", "sys0".
  static std::string logToken(const RemoteNativeEvent& event);

  struct Core;

 private:
  lumaro::platform::InputSession& events_;
  EventTapRunLoop& eventTapRunLoop_;
  bool running_ = false;
  // Shared with the tap's callback, which holds it weakly and keeps it alive only while it runs,
  // so a callback that outlives a fallback release never reaches a destroyed suppressor.
  std::shared_ptr<Core> core_;
};

}  // namespace kestrune
