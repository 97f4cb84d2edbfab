#pragma once

// The state and refresh task of a device card's status line, without Qt. It keeps the
// settling policy and what the line shows; the task runs when the line appears and again
// whenever the observed status changes, observing the status at the current time and sleeping
// on the main queue until the policy's window ends. Other new inputs keep the state. Main queue
// only; the owner is the status line widget.

#include <functional>
#include <optional>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"

namespace kestrune {

class RemoteCardStatusReadoutTimeline final {
 public:
  struct Inputs {
    RemoteDeviceCardStatus observed = RemoteDeviceCardStatus::disconnected;
    std::optional<RemoteDeviceCardStatusDisplay> displayOverride;
    bool settlesTransientStatus = false;
    friend bool operator==(const Inputs&, const Inputs&) = default;
  };

  // Builds the initial state and starts the task. `onChange` runs after the display changed.
  RemoteCardStatusReadoutTimeline(lumaro::MainQueue& queue, Inputs inputs,
                                  std::function<void()> onChange);
  RemoteCardStatusReadoutTimeline(const RemoteCardStatusReadoutTimeline&) = delete;
  RemoteCardStatusReadoutTimeline& operator=(const RemoteCardStatusReadoutTimeline&) = delete;

  // New inputs; the task restarts only when `observed` changed.
  void setInputs(const Inputs& inputs);

  const RemoteDeviceCardStatusDisplay& display() const { return display_; }
  const RemoteCardStatusSettlingPolicy& policy() const { return policy_; }
  // A sleep of the task is pending.
  bool isWaiting() const { return sleep_.isPending(); }

 private:
  void runTask();
  void step();
  void show(const RemoteDeviceCardStatusDisplay& display);

  lumaro::MainQueue& queue_;
  Inputs inputs_;
  RemoteCardStatusSettlingPolicy policy_;
  RemoteDeviceCardStatusDisplay display_;
  std::function<void()> onChange_;
  lumaro::TimerSlot sleep_;
};

}  // namespace kestrune
