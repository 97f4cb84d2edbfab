#pragma once

// The event services of an X11 session. Events are posted through the XTEST extension: keys as
// their X keycodes (the input layer's codes plus 8, EvdevKeyCodes.h), media keys as the XF86 keys
// of the same names, mouse events as pointer motion to the event's point and button edges, scroll
// lines as wheel buttons 4 and 5 (6 and 7 sideways) at the event's point, pixels carried into
// lines. X events carry no flags of their own, so the modifiers an event names and the server
// does not hold are pressed around it and released after it (KeyEdgePlan.h); the Fn key has no X
// keycode and is never posted. The keyboard's state comes from XKB, what a key types from its
// keymap (level 0 of the current layout); X has no secure keyboard entry.
//
// X cannot hand an event back once a client took it, so only listen-only taps exist: they read
// the raw input of every device (X11RawInput.h) on a reader thread started with the first tap,
// and get each event of their mask on their loop thread, the newest tap first. XTEST drops the
// event's own fields, so the source user-data field (42) of an event this session posted is
// restored on the way back: a raw edge from the XTEST devices that matches the oldest of the
// session's recent posts (the same key or button and edge, within 200 ms) carries that post's
// field 42 and time stamp; every other event reads 0 there. Any thread.

#include <memory>
#include <mutex>
#include <string>

#include "Platform/events/linux/EdgeInputSession.h"

namespace lumaro::platform {

class X11RawInput;

class X11InputSession final : public EdgeInputSession {
 public:
  // How long a post waits for its edge to come back from the server before the edge no longer
  // counts as this session's.
  static constexpr auto kOwnEventWindow = std::chrono::milliseconds(200);
  // The pixels of one wheel step when a pixel scroll is turned into lines.
  static constexpr std::int32_t kPixelsPerLine = 10;

  // Connects to the display; none when it cannot be reached or lacks XTEST, XInput 2.2 or an
  // XKB keymap numbered as the input layer numbers keys.
  static std::unique_ptr<X11InputSession> open(const std::string& displayName);
  X11InputSession(const X11InputSession&) = delete;
  X11InputSession& operator=(const X11InputSession&) = delete;
  ~X11InputSession() override;

  // None once the server has gone.
  std::optional<EventSource> createSource(EventSourceState state) override;
  // Both locations post alike. False for what X cannot perform (the Fn key, a key without an X
  // keycode, a system-defined event other than a media key's edge) and once the server has gone;
  // true when the server took every edge.
  bool post(EventTapLocation location, const InputEvent& event) override;
  // The modifier keys held now (with their sides) and Caps Lock's lock; 0 when the server does
  // not answer. Every source state reads the server's one keyboard.
  std::uint64_t flagsState(EventSourceState state) const override;
  ScreenPoint pointerLocation() const override;
  // Always false: X has no secure keyboard entry.
  bool isSecureEventInputEnabled() const override;
  // Listen-only taps only; none for an active tap, or when the raw input cannot be read.
  std::unique_ptr<EventTap> createTap(EventTapLocation location, EventTapOptions options,
                                      std::uint64_t eventMask, EventTapCallback callback) override;

  struct Taps;

 private:
  std::string charactersOfKey(std::uint16_t key) const override;

  struct Posting;
  X11InputSession(std::unique_ptr<Posting> posting, std::string displayName);

  std::unique_ptr<Posting> posting_;
  std::string displayName_;
  std::shared_ptr<Taps> taps_;
  std::mutex rawInputMutex_;
  std::unique_ptr<X11RawInput> rawInput_;  // guarded by rawInputMutex_
};

}  // namespace lumaro::platform
