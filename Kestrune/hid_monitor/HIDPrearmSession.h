#pragma once

// The snapshot of a HID monitor's routing that the report thread may act on, with a generation
// that every begin and end raises: a ticket taken in one run of the monitor is worthless in the
// next, while a refresh within a run keeps earlier tickets valid. Any thread; the body of
// performIfCurrent runs under the session's lock, so whatever lock the body takes comes after it.

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune {

template <class Payload>
class HIDPrearmSession final {
 public:
  struct Ticket {
    std::uint64_t generation = 0;
    Payload payload;
  };

  void begin(Payload payload) {
    std::lock_guard guard(lock_);
    ++generation_;
    active_ = true;
    payload_ = std::move(payload);
  }

  void end() {
    std::lock_guard guard(lock_);
    ++generation_;
    active_ = false;
    payload_.reset();
  }

  // Replaces the payload of an active session without touching its generation.
  void refresh(Payload payload) {
    std::lock_guard guard(lock_);
    if (active_) {
      payload_ = std::move(payload);
    }
  }

  std::optional<Ticket> current() const {
    std::lock_guard guard(lock_);
    if (!active_ || !payload_) {
      return std::nullopt;
    }
    return Ticket{generation_, *payload_};
  }

  // Runs the body, under the lock, only while the ticket's run is still the current one; true
  // when it ran.
  template <class Body>
  bool performIfCurrent(const Ticket& ticket, Body&& body) {
    std::lock_guard guard(lock_);
    if (!active_ || generation_ != ticket.generation) {
      return false;
    }
    std::forward<Body>(body)();
    return true;
  }

  std::uint64_t generation() const {
    std::lock_guard guard(lock_);
    return generation_;
  }

 private:
  mutable std::mutex lock_;
  std::uint64_t generation_ = 0;
  bool active_ = false;
  std::optional<Payload> payload_;
};

}  // namespace kestrune
