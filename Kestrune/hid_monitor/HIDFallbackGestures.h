#pragma once

// The HID remote monitor's fallback single, double and long press recognition: a gesture
// recognizer, the commands it returns carried out in order with its two timers (a fixed 300 ms
// double-click window and 550 ms long press), and the triggers it fires handed to the monitor.
// The per-remote timings belong to the interaction controller, not to this path. Owned by the
// monitor; main queue only, its timers included. A timer that fires after its owner
// is gone does nothing.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/hid/HIDRemoteScheduling.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"

namespace kestrune {

class HIDFallbackGestures final {
 public:
  using Command = RemoteButtonGestureRecognizer::Command;
  // Performs a recognised trigger; false means it failed or input was withdrawn.
  using TriggerPerformer = std::function<bool(RemoteButton, ButtonTrigger)>;

  static constexpr std::uint64_t kDoubleClickTimeoutMilliseconds = 300;
  static constexpr std::uint64_t kLongPressTimeoutMilliseconds = 550;

  // The queue must outlive this object; the recognizer starts in the state given. The gesture
  // lines go to the log.
  HIDFallbackGestures(lumaro::MainQueue& mainQueue, RemoteButtonGestureRecognizer recognizer,
                      TriggerPerformer perform);
  HIDFallbackGestures(const HIDFallbackGestures&) = delete;
  HIDFallbackGestures& operator=(const HIDFallbackGestures&) = delete;
  // Cancels both kinds of timer.
  ~HIDFallbackGestures();

  // A release edge of a button: the recognizer's commands for it, carried out.
  bool release(RemoteButton button);
  // Carries out the commands in order; false as soon as a triggered action fails, leaving the
  // rest undone.
  bool processGestureCommands(const std::vector<Command>& commands);
  // Cancels every timer and forgets every gesture in progress.
  void reset();

  const RemoteButtonGestureRecognizer& recognizer() const { return recognizer_; }
  bool hasDoubleClickTimer(RemoteButton button) const {
    return doubleClickTimers_.contains(button);
  }
  bool hasLongPressTimer(RemoteButton button) const { return longPressTimers_.contains(button); }

 private:
  void scheduleDoubleClickTimeout(RemoteButton button);
  void scheduleLongPressTimeout(RemoteButton button);
  void doubleClickTimerFired(RemoteButton button);
  void longPressTimerFired(RemoteButton button);
  // Arms a one-shot timer that runs only while this object lives.
  HIDRemoteScheduledTask schedule(std::uint64_t milliseconds,
                                  void (HIDFallbackGestures::*fired)(RemoteButton),
                                  RemoteButton button);

  RemoteButtonGestureRecognizer recognizer_;
  TriggerPerformer perform_;
  std::map<RemoteButton, HIDRemoteScheduledTask> doubleClickTimers_;
  std::map<RemoteButton, HIDRemoteScheduledTask> longPressTimers_;
  // The timers' work; declared last, so it ends first.
  lumaro::MainQueueScope queued_;
};

}  // namespace kestrune
