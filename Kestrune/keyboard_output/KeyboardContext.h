#pragma once

// The instances the keyboard output shares across the application: the physical Fn state, the
// posted-shortcut observation, the event-tap thread, the lock that serialises shortcut
// sequences, the focus request gates and the focus queue, the hold-to-repeat execution, and the
// page-scroll queue with the number of its latest wheel run.
// Built once by the composition root, which makes its three work queues, and handed by
// reference to whoever posts or taps keys.
// Lock order: the sequence lock before the observation's lock, never taken on the tap thread.
// Any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/keyboard_output/KeyboardHoldExecution.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"
#include "Kestrune/keyboard_output/ShortcutEventSequence.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"

namespace lumaro {
class Clock;
}  // namespace lumaro
namespace lumaro::platform {
class InputSession;
}

namespace kestrune {

class KeyboardContext final {
 public:
  // The labels of the queues the composition root makes for the context.
  static constexpr const char* kFocusQueueName = "Kestrune.application-focus";
  static constexpr const char* kHoldQueueName = "com.pw271x.Kestrune.keyboard-hold";
  static constexpr const char* kPageScrollQueueName = "Kestrune.scroll-page";

  // Everything here must outlive the context.
  struct Dependencies {
    lumaro::platform::InputSession& events;
    const lumaro::Clock& clock;
    std::function<lumaro::Uuid()> newOperationID;
    // Where every delayed focus attempt runs (kFocusQueueName).
    lumaro::WorkQueue& focusQueue;
    // Where held keys repeat (kHoldQueueName).
    lumaro::WorkQueue& holdQueue;
    // Where the wheel chunks of page scrolls run one after another (kPageScrollQueueName).
    lumaro::WorkQueue& pageScrollQueue;
    // How long the event-tap thread may take to start.
    lumaro::Duration eventTapStartTimeout = EventTapRunLoop::kStartTimeout;
  };

  explicit KeyboardContext(Dependencies dependencies);
  KeyboardContext(const KeyboardContext&) = delete;
  KeyboardContext& operator=(const KeyboardContext&) = delete;
  ~KeyboardContext();

  lumaro::platform::InputSession& events() { return events_; }
  ShortcutHardwareModifierState& hardwareModifierState() { return hardwareModifierState_; }
  ShortcutSessionObservation& observation() { return observation_; }
  EventTapRunLoop& eventTapRunLoop() { return *eventTapRunLoop_; }
  std::mutex& sequenceLock() { return sequenceLock_; }
  // The gate of application opening and focusing.
  ApplicationFocusRequestGate& focusRequests() { return focusRequests_; }
  // The gate of composer focusing in the frontmost application.
  ApplicationFocusRequestGate& frontmostFocusRequests() { return frontmostFocusRequests_; }
  // Where every delayed focus attempt runs.
  lumaro::WorkQueue& focusQueue() { return focusQueue_; }
  KeyboardHoldExecution& holdExecution() { return *holdExecution_; }
  // Where page-scroll wheel runs go one after another, and the number of the latest run.
  lumaro::WorkQueue& pageScrollQueue() { return pageScrollQueue_; }
  ScrollPageGeneration& pageScrollGeneration() { return pageScrollGeneration_; }

  // The services of a shortcut sequence with their defaults: the hardware's flags and posting at
  // the HID level.
  ShortcutSequenceServices shortcutServices();
  bool sendShortcut(std::uint16_t keyCode, ModifierFlags modifiers);
  // The default key poster: a marked key down and key up with the flags.
  bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags);

 private:
  lumaro::platform::InputSession& events_;
  const lumaro::Clock& clock_;
  std::function<lumaro::Uuid()> newOperationID_;
  ShortcutHardwareModifierState hardwareModifierState_;
  ShortcutSessionObservation observation_;
  std::mutex sequenceLock_;
  ApplicationFocusRequestGate focusRequests_;
  ApplicationFocusRequestGate frontmostFocusRequests_;
  lumaro::WorkQueue& focusQueue_;
  std::unique_ptr<KeyboardHoldExecution> holdExecution_;
  ScrollPageGeneration pageScrollGeneration_;
  lumaro::WorkQueue& pageScrollQueue_;
  std::unique_ptr<EventTapRunLoop> eventTapRunLoop_;
};

}  // namespace kestrune
