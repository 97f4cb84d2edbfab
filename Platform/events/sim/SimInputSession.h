#pragma once

// A deterministic input session for tests and machines without the system's event services:
// it records every post, loops posted and injected events back through the installed taps in
// the system's order (HID level, then session level; the newest tap first) on the taps' loop
// threads, and keeps what came through as the session's input. A test can refuse a source,
// the Nth event creation or post, event copies, key-event reading, tap creation at a level, or
// loop-source creation, and can switch every tap off with the system's "disabled by" notice. Any
// thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/events/InputSession.h"

namespace lumaro::platform {

class SimInputSession final : public InputSession {
 public:
  struct PostedEvent {
    EventTapLocation location;
    InputEvent event;
  };

  SimInputSession();
  SimInputSession(const SimInputSession&) = delete;
  SimInputSession& operator=(const SimInputSession&) = delete;
  ~SimInputSession() override;

  std::optional<EventSource> createSource(EventSourceState state) override;
  std::optional<InputEvent> createKeyboardEvent(const EventSource* source, std::uint16_t keyCode,
                                                bool keyDown) override;
  std::optional<InputEvent> createMouseEvent(const EventSource* source, std::uint32_t type,
                                             ScreenPoint location, std::int64_t button) override;
  std::optional<InputEvent> createScrollWheelEvent(const EventSource* source, ScrollUnit unit,
                                                   std::int32_t vertical,
                                                   std::int32_t horizontal) override;
  std::optional<InputEvent> createSystemDefinedEvent(std::uint64_t flags,
                                                     SystemDefinedData data) override;
  std::optional<InputEvent> copyEvent(const InputEvent& event) override;
  // Characters come from a US layout; keys that type nothing there read as empty.
  std::optional<KeyEventReading> readKeyEvent(const InputEvent& event) override;
  bool post(EventTapLocation location, const InputEvent& event) override;
  std::uint64_t flagsState(EventSourceState state) const override;
  ScreenPoint pointerLocation() const override;
  // Off until a test turns it on.
  bool isSecureEventInputEnabled() const override;
  std::unique_ptr<EventTap> createTap(EventTapLocation location, EventTapOptions options,
                                      std::uint64_t eventMask, EventTapCallback callback) override;

  // While set, every source is refused.
  void failSourceCreation(bool failing);
  // The event creation with this number fails; creations of every kind count from 1 upwards.
  void failEventCreationNumber(std::uint64_t number);
  std::uint64_t eventCreationCount() const;
  // The post with this number fails; posts count from 1 upwards, failed ones included.
  void failPostNumber(std::uint64_t number);
  std::uint64_t postAttemptCount() const;
  // While set, every copy of an event fails.
  void failEventCopies(bool failing);
  // While set, no key event can be read.
  void failKeyEventReading(bool failing);
  // While set, taps at the location are refused.
  void failTapCreation(EventTapLocation location, bool failing);
  // While set, taps make no loop source.
  void failLoopSourceCreation(bool failing);

  // The hardware's modifier flags, which every source state reports.
  void setHardwareFlags(std::uint64_t flags);
  void setPointerLocation(ScreenPoint location);
  // Some process turns secure keyboard entry on or off.
  void setSecureEventInputEnabled(bool enabled);
  // The desktop reacts to every event posted from now on (content under the pointer scrolls, a
  // window moves): the reaction runs on the posting thread after the post was taken, before the
  // taps see it. Empty: no reaction.
  void whenPosted(std::function<void(const InputEvent&)> reaction);

  // An event from the devices themselves: it passes the HID-level taps, then the session-level
  // ones. True when it reached the session.
  bool injectNativeEvent(const InputEvent& event);
  // The system switches every enabled tap off and tells its callback, on its loop thread, with
  // the notice (EventType::tapDisabledByTimeout or tapDisabledByUserInput).
  void disableTaps(std::uint32_t notice);

  // Every post the session took, in order.
  std::vector<PostedEvent> posts() const;
  // Every event (posted or injected) that no tap swallowed, as the last tap left it.
  std::vector<InputEvent> deliveredEvents() const;
  // Taps made and not yet invalidated.
  std::size_t validTapCount() const;
  // What such a tap was made for, and whether it is enabled now; newest first.
  struct TapDescription {
    EventTapLocation location;
    EventTapOptions options;
    std::uint64_t eventMask = 0;
    bool enabled = false;
  };
  std::vector<TapDescription> validTaps() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
