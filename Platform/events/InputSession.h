#pragma once

// The system's event services: making and posting synthetic input events, reading the state of
// the keyboard and pointer, and event taps that see (and may swallow) events on their way to
// the applications. Events posted at the HID level pass the HID-level taps, then the
// session-level ones; events posted at the session level pass only the latter. A tap delivers
// to its callback only while its loop source is attached to a loop thread, on that thread.
// Backends: SimInputSession. Creation and posting: any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/events/InputEvent.h"

namespace lumaro {
class LoopThread;
}

namespace lumaro::platform {

// Whose modifier and button state an event source starts from.
enum class EventSourceState { privateState, combinedSessionState, hidSystemState };

// Where events are posted and where taps sit.
enum class EventTapLocation { hid, session };

enum class EventTapOptions { active, listenOnly };

enum class ScrollUnit { pixel, line };

// An event source: events made from it carry its state. Needs no release.
struct EventSource {
  std::uint64_t identifier = 0;
  EventSourceState state = EventSourceState::hidSystemState;
};

// What a tap's callback decides for an event: let it (as possibly changed in place) go on, or
// swallow it. A listen-only tap's decision is ignored.
enum class EventTapVerdict { pass, swallow };

// Called on the tap's loop thread with the event's type (or a disabled notice with an empty
// event) and the event itself.
using EventTapCallback = std::function<EventTapVerdict(std::uint32_t type, InputEvent& event)>;

// The attachment of a tap to a loop thread. Any thread.
class EventTapLoopSource {
 public:
  virtual ~EventTapLoopSource() = default;
  // Delivers the tap's events on `loop` from now on; call it on that loop's thread. The loop
  // must stay alive until detach() or invalidate().
  virtual void attach(LoopThread& loop) = 0;
  // Stops deliveries through this source; harmless when not attached.
  virtual void detach() = 0;
  // Detaches for good: the source can never deliver again.
  virtual void invalidate() = 0;
};

// One installed event tap. Created disabled is not assumed: callers disable it until attached.
// Destroying it invalidates it. Any thread.
class EventTap {
 public:
  virtual ~EventTap() = default;
  virtual void enable(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  // Ends the tap for good: no callback starts afterwards. A callback already running goes on.
  virtual void invalidate() = 0;
  virtual bool isValid() const = 0;
  // The loop source of the tap; none when the system cannot make one.
  virtual std::unique_ptr<EventTapLoopSource> createLoopSource() = 0;
};

class InputSession {
 public:
  virtual ~InputSession() = default;

  // None when the system refuses a source.
  virtual std::optional<EventSource> createSource(EventSourceState state) = 0;
  // A key down or key up of the virtual key code; none when it cannot be made.
  virtual std::optional<InputEvent> createKeyboardEvent(const EventSource* source,
                                                        std::uint16_t keyCode, bool keyDown) = 0;
  // A mouse event of the given type at the point (button numbers: 0 left, 1 right, 2 other).
  virtual std::optional<InputEvent> createMouseEvent(const EventSource* source, std::uint32_t type,
                                                     ScreenPoint location, std::int64_t button) = 0;
  // A scroll-wheel event with vertical and horizontal deltas in the unit.
  virtual std::optional<InputEvent> createScrollWheelEvent(const EventSource* source,
                                                           ScrollUnit unit, std::int32_t vertical,
                                                           std::int32_t horizontal) = 0;
  // A system-defined event with the flags and payload.
  virtual std::optional<InputEvent> createSystemDefinedEvent(std::uint64_t flags,
                                                             SystemDefinedData data) = 0;
  // An independent copy of the event; none when the system cannot make one.
  virtual std::optional<InputEvent> copyEvent(const InputEvent& event) = 0;
  // The key down or key up read as the application kit reads it; none for other events and
  // when the conversion fails.
  virtual std::optional<KeyEventReading> readKeyEvent(const InputEvent& event) = 0;
  // Posts the event at the location; true when the system took it.
  virtual bool post(EventTapLocation location, const InputEvent& event) = 0;

  // The modifier flags of the state as the hardware holds them now.
  virtual std::uint64_t flagsState(EventSourceState state) const = 0;
  // Where the pointer is now.
  virtual ScreenPoint pointerLocation() const = 0;
  // Whether a process has turned on secure keyboard entry (a password field has the focus, or
  // a terminal's secure input is on): keyboard events then reach only that process.
  virtual bool isSecureEventInputEnabled() const = 0;

  // Installs a tap at the location, before every tap already there (at the head), for the
  // event types of the mask. None when the system refuses (no permission, no such level).
  virtual std::unique_ptr<EventTap> createTap(EventTapLocation location, EventTapOptions options,
                                              std::uint64_t eventMask,
                                              EventTapCallback callback) = 0;
};

}  // namespace lumaro::platform
