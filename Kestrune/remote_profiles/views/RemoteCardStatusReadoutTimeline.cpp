#include "Kestrune/remote_profiles/views/RemoteCardStatusReadoutTimeline.h"

#include <algorithm>

namespace kestrune {

RemoteCardStatusReadoutTimeline::RemoteCardStatusReadoutTimeline(lumaro::MainQueue& queue,
                                                                 Inputs inputs,
                                                                 std::function<void()> onChange)
    : queue_(queue), inputs_(std::move(inputs)), onChange_(std::move(onChange)) {
  if (inputs_.displayOverride) {
    display_ = *inputs_.displayOverride;
  } else if (inputs_.settlesTransientStatus) {
    display_ = policy_.observe(inputs_.observed, queue_.clock().now()).display;
  } else {
    display_ = {inputs_.observed, false};
  }
  runTask();
}

void RemoteCardStatusReadoutTimeline::setInputs(const Inputs& inputs) {
  const bool observedChanged = inputs.observed != inputs_.observed;
  inputs_ = inputs;
  if (observedChanged) {
    runTask();
  }
}

void RemoteCardStatusReadoutTimeline::runTask() {
  sleep_.cancel();
  if (inputs_.displayOverride) {
    show(*inputs_.displayOverride);
    return;
  }
  if (!inputs_.settlesTransientStatus) {
    show({inputs_.observed, false});
    return;
  }
  step();
}

void RemoteCardStatusReadoutTimeline::step() {
  const auto observation = policy_.observe(inputs_.observed, queue_.clock().now());
  show(observation.display);
  if (!observation.refreshAfter) {
    return;
  }
  const double seconds = std::max(*observation.refreshAfter, 0.001);
  sleep_.replace(queue_.postAfter(lumaro::fromSeconds(seconds), [this] { step(); }));
}

void RemoteCardStatusReadoutTimeline::show(const RemoteDeviceCardStatusDisplay& display) {
  if (display == display_) {
    return;
  }
  display_ = display;
  if (onChange_) {
    onChange_();
  }
}

}  // namespace kestrune
