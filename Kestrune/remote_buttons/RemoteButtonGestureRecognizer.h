#pragma once

// Turns press and release edges of remote buttons into single clicks, double clicks and long
// presses. A pure value owned by its caller: it keeps one small state per button, owns no
// timers and performs nothing; each call returns the commands the caller carries out in order
// (arming and cancelling its own timers, performing the triggered actions). All calls for one
// recognizer come from its caller's one serial queue.

#include <array>
#include <map>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

// The edge of a remote button.
enum class RemoteButtonPhase { press, release };

struct RemoteButtonGestureRecognizer {
  // What the caller must do next, in list order.
  struct Command {
    // Arm the button's double-click timer, replacing one that is armed.
    struct ScheduleDoubleClickTimeout {
      RemoteButton button;
      friend bool operator==(const ScheduleDoubleClickTimeout&,
                             const ScheduleDoubleClickTimeout&) = default;
    };
    // Cancel and forget the button's double-click timer, if any.
    struct CancelDoubleClickTimeout {
      RemoteButton button;
      friend bool operator==(const CancelDoubleClickTimeout&,
                             const CancelDoubleClickTimeout&) = default;
    };
    // Arm the button's long-press timer, replacing one that is armed.
    struct ScheduleLongPressTimeout {
      RemoteButton button;
      friend bool operator==(const ScheduleLongPressTimeout&,
                             const ScheduleLongPressTimeout&) = default;
    };
    // Cancel and forget the button's long-press timer, if any.
    struct CancelLongPressTimeout {
      RemoteButton button;
      friend bool operator==(const CancelLongPressTimeout&,
                             const CancelLongPressTimeout&) = default;
    };
    // Perform the action bound to the button and trigger.
    struct Trigger {
      RemoteButton button;
      ButtonTrigger trigger;
      friend bool operator==(const Trigger&, const Trigger&) = default;
    };

    std::variant<ScheduleDoubleClickTimeout, CancelDoubleClickTimeout, ScheduleLongPressTimeout,
                 CancelLongPressTimeout, Trigger>
        value;

    static Command scheduleDoubleClickTimeout(RemoteButton b) {
      return {{ScheduleDoubleClickTimeout{b}}};
    }
    static Command cancelDoubleClickTimeout(RemoteButton b) {
      return {{CancelDoubleClickTimeout{b}}};
    }
    static Command scheduleLongPressTimeout(RemoteButton b) {
      return {{ScheduleLongPressTimeout{b}}};
    }
    static Command cancelLongPressTimeout(RemoteButton b) { return {{CancelLongPressTimeout{b}}}; }
    static Command trigger(RemoteButton b, ButtonTrigger t) { return {{Trigger{b, t}}}; }

    friend bool operator==(const Command&, const Command&) = default;
  };

  // The gesture in progress of one button. The recognizer's own bookkeeping.
  struct State {
    bool isPressed = false;
    bool isSecondPress = false;
    bool waitingForSecondPress = false;
    bool longPressTriggered = false;
    bool recognizesDoubleClick = false;  // fixed at the first press
    bool recognizesLongPress = false;    // fixed at the first press
    friend bool operator==(const State&, const State&) = default;
  };

  // A button without an entry is idle. Emptying it (with the caller's timers cancelled)
  // forgets every gesture in progress.
  std::map<RemoteButton, State> states;

  // A press edge; the flags say whether the button has a double-click and a long-press binding
  // now. They are fixed at the first press of a gesture.
  std::vector<Command> press(RemoteButton button, bool recognizesDoubleClick,
                             bool recognizesLongPress);
  std::vector<Command> release(RemoteButton button);
  // The caller's long-press timer of the button fired (the caller forgot it first).
  std::vector<Command> longPressTimedOut(RemoteButton button);
  // The caller's double-click timer of the button fired (the caller forgot it first).
  std::vector<Command> doubleClickTimedOut(RemoteButton button);

  friend bool operator==(const RemoteButtonGestureRecognizer&,
                         const RemoteButtonGestureRecognizer&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteButtonPhase> {
  using P = kestrune::RemoteButtonPhase;
  static constexpr std::array entries{
      std::pair{P::press, std::string_view("press")},
      std::pair{P::release, std::string_view("release")},
  };
};
