#include "Kestrune/hid_monitor/HIDFallbackGestures.h"

#include <type_traits>
#include <utility>

#include "Foundation/Log.h"

namespace kestrune {

namespace {

void cancelFallbackTimer(std::map<RemoteButton, HIDRemoteScheduledTask>& timers,
                         RemoteButton button) {
  if (auto found = timers.find(button); found != timers.end()) {
    found->second.cancel();
    timers.erase(found);
  }
}

void cancelAllFallbackTimers(std::map<RemoteButton, HIDRemoteScheduledTask>& timers) {
  for (auto& entry : timers) {
    entry.second.cancel();
  }
  timers.clear();
}

}  // namespace

HIDFallbackGestures::HIDFallbackGestures(lumaro::MainQueue& mainQueue,
                                         RemoteButtonGestureRecognizer recognizer,
                                         TriggerPerformer perform)
    : recognizer_(std::move(recognizer)), perform_(std::move(perform)), queued_(mainQueue) {}

HIDFallbackGestures::~HIDFallbackGestures() {
  cancelAllFallbackTimers(doubleClickTimers_);
  cancelAllFallbackTimers(longPressTimers_);
}

bool HIDFallbackGestures::release(RemoteButton button) {
  return processGestureCommands(recognizer_.release(button));
}

bool HIDFallbackGestures::processGestureCommands(const std::vector<Command>& commands) {
  using C = Command;
  for (const Command& command : commands) {
    const bool goOn = std::visit(
        [this](const auto& step) {
          using Step = std::decay_t<decltype(step)>;
          if constexpr (std::is_same_v<Step, C::ScheduleDoubleClickTimeout>) {
            scheduleDoubleClickTimeout(step.button);
          } else if constexpr (std::is_same_v<Step, C::CancelDoubleClickTimeout>) {
            cancelFallbackTimer(doubleClickTimers_, step.button);
          } else if constexpr (std::is_same_v<Step, C::ScheduleLongPressTimeout>) {
            scheduleLongPressTimeout(step.button);
          } else if constexpr (std::is_same_v<Step, C::CancelLongPressTimeout>) {
            cancelFallbackTimer(longPressTimers_, step.button);
          } else {
            lumaro::writeLog("HID GESTURE button=" + std::string(lumaro::toRaw(step.button)) +
                             " trigger=" + std::string(lumaro::toRaw(step.trigger)) +
                             " path=recognizer");
            return perform_ && perform_(step.button, step.trigger);
          }
          return true;
        },
        command.value);
    if (!goOn) {
      return false;
    }
  }
  return true;
}

void HIDFallbackGestures::reset() {
  cancelAllFallbackTimers(doubleClickTimers_);
  cancelAllFallbackTimers(longPressTimers_);
  recognizer_.states.clear();
}

void HIDFallbackGestures::scheduleDoubleClickTimeout(RemoteButton button) {
  cancelFallbackTimer(doubleClickTimers_, button);
  doubleClickTimers_[button] = schedule(kDoubleClickTimeoutMilliseconds,
                                        &HIDFallbackGestures::doubleClickTimerFired, button);
}

void HIDFallbackGestures::scheduleLongPressTimeout(RemoteButton button) {
  cancelFallbackTimer(longPressTimers_, button);
  longPressTimers_[button] =
      schedule(kLongPressTimeoutMilliseconds, &HIDFallbackGestures::longPressTimerFired, button);
}

void HIDFallbackGestures::doubleClickTimerFired(RemoteButton button) {
  doubleClickTimers_.erase(button);
  // Only a button waiting for its second press and not down gives its single click.
  processGestureCommands(recognizer_.doubleClickTimedOut(button));
}

void HIDFallbackGestures::longPressTimerFired(RemoteButton button) {
  longPressTimers_.erase(button);
  processGestureCommands(recognizer_.longPressTimedOut(button));
}

HIDRemoteScheduledTask HIDFallbackGestures::schedule(
    std::uint64_t milliseconds, void (HIDFallbackGestures::*fired)(RemoteButton),
    RemoteButton button) {
  return queued_.postAfter(hidDelay(milliseconds),
                           [this, fired, button] { (this->*fired)(button); });
}

}  // namespace kestrune
