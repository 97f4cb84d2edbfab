#pragma once

// Keeps the controls a hardware remote adapter holds active and turns a request to cancel them
// all into ordered cancelled-control events, each with the next sequence number. The adapter
// delivers the returned events after the call, outside the router's lock. Any thread.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/siri_remote/RemoteHardwareInput.h"

namespace kestrune {

class RemoteHardwareControlLifecycleRouter {
 public:
  // One control of one device; ordered by adapterID, instanceID, then controlID, byte by byte.
  struct Control {
    RemoteHardwareDeviceIdentity device;
    std::string controlID;
    friend auto operator<=>(const Control&, const Control&) = default;
  };

  struct State {
    std::set<Control> activeControls;
    std::set<Control> suppressedReleases;  // controls whose next release is swallowed
    std::uint64_t nextSequence = 0;        // the last sequence number handed out
  };

  RemoteHardwareControlLifecycleRouter() = default;
  explicit RemoteHardwareControlLifecycleRouter(State initial) : state_(std::move(initial)) {}

  // Cancels every active control, in key order, all at `timestampUptime`. With
  // `suppressNextRelease` the cancelled controls' next releases are marked to be swallowed;
  // without it every mark is dropped.
  std::vector<RemoteHardwareControlEvent> cancelAll(
      RemoteHardwareLifecycleCancellationReason reason, lumaro::MonotonicTime timestampUptime,
      bool suppressNextRelease);

  State state() const;

 private:
  template <class Predicate>
  std::vector<RemoteHardwareControlEvent> cancel(const Predicate& matches,
                                                 RemoteHardwareLifecycleCancellationReason reason,
                                                 lumaro::MonotonicTime timestampUptime,
                                                 bool suppressNextRelease);

  mutable std::mutex lock_;
  State state_;
};

}  // namespace kestrune
