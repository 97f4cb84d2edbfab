#pragma once

// Proves in the log that a synthetic key the application posted at the HID level came back
// through the session's event stream, and with which flags: posters register the events they
// are about to post, the native key suppressor's session tap hands over every marked event it
// sees, and each is matched against the registrations. It never changes, delays or swallows an
// event. One instance, in the keyboard context. Any thread: register and discard run on the
// posting thread (inside the shortcut sequence lock), observe on the event-tap thread; each
// takes only this object's lock, and observe logs after releasing it.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Foundation/Time.h"
#include "Platform/events/InputEvent.h"

namespace kestrune {

class ShortcutSessionObservation final {
 public:
  // How long a registration waits for its event, and how many wait at most.
  static constexpr lumaro::Duration kRegistrationLifetime = std::chrono::seconds(2);
  static constexpr std::size_t kMaximumRegistrations = 64;

  // The clock's uptime dates the registrations; it must outlive this object.
  explicit ShortcutSessionObservation(const lumaro::Clock& clock) : clock_(clock) {}
  ShortcutSessionObservation(const ShortcutSessionObservation&) = delete;
  ShortcutSessionObservation& operator=(const ShortcutSessionObservation&) = delete;

  // Expects the event, which is about to be posted. An event without a timestamp cannot be
  // matched and is not registered.
  void registerEvent(const lumaro::platform::InputEvent& event, const std::string& operationID,
                     int eventIndex, const std::string& primaryKind);
  // Forgets every registration of the operation's event (its post failed).
  void discard(const std::string& operationID, int eventIndex);
  // Matches an event seen by the session tap and writes its line. Events without the
  // application's marker are ignored.
  void observe(const lumaro::platform::InputEvent& event);

  std::size_t pendingCount() const;

 private:
  struct EventKey {
    std::uint64_t timestamp = 0;
    std::uint32_t type = 0;
    std::int64_t code = 0;
    friend auto operator<=>(const EventKey&, const EventKey&) = default;
  };
  struct Pending {
    std::string operationID;
    int eventIndex = 0;
    std::string primaryKind;
    std::uint64_t flags = 0;
    lumaro::MonotonicTime expiresAt{};
    bool ambiguous = false;
  };

  static EventKey keyOf(const lumaro::platform::InputEvent& event);

  const lumaro::Clock& clock_;
  mutable std::mutex mutex_;
  std::map<EventKey, Pending> pending_;
};

}  // namespace kestrune
