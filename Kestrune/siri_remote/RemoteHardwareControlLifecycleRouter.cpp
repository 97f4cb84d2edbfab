#include "Kestrune/siri_remote/RemoteHardwareControlLifecycleRouter.h"

#include <iterator>

namespace kestrune {

std::vector<RemoteHardwareControlEvent> RemoteHardwareControlLifecycleRouter::cancelAll(
    RemoteHardwareLifecycleCancellationReason reason, lumaro::MonotonicTime timestampUptime,
    bool suppressNextRelease) {
  const std::lock_guard guard(lock_);
  return cancel([](const Control&) { return true; }, reason, timestampUptime, suppressNextRelease);
}

RemoteHardwareControlLifecycleRouter::State RemoteHardwareControlLifecycleRouter::state() const {
  const std::lock_guard guard(lock_);
  return state_;
}

template <class Predicate>
std::vector<RemoteHardwareControlEvent> RemoteHardwareControlLifecycleRouter::cancel(
    const Predicate& matches, RemoteHardwareLifecycleCancellationReason reason,
    lumaro::MonotonicTime timestampUptime, bool suppressNextRelease) {
  // The set keeps its keys in the order the events go out.
  std::vector<Control> cancelled;
  for (auto it = state_.activeControls.begin(); it != state_.activeControls.end();) {
    if (matches(*it)) {
      cancelled.push_back(*it);
      it = state_.activeControls.erase(it);
    } else {
      ++it;
    }
  }
  if (suppressNextRelease) {
    state_.suppressedReleases.insert(cancelled.begin(), cancelled.end());
  } else {
    std::erase_if(state_.suppressedReleases, matches);
  }
  std::vector<RemoteHardwareControlEvent> events;
  events.reserve(cancelled.size());
  for (Control& control : cancelled) {
    events.push_back(RemoteHardwareControlEvent{
        .device = std::move(control.device),
        .controlID = std::move(control.controlID),
        .phase = RemoteHardwareControlPhase::cancelled,
        .timestampUptime = timestampUptime,
        .sequence = ++state_.nextSequence,
        .cancellationReason = reason,
    });
  }
  return events;
}

}  // namespace kestrune
