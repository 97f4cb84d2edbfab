#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"

namespace kestrune {

using Command = RemoteButtonGestureRecognizer::Command;

std::vector<Command> RemoteButtonGestureRecognizer::press(RemoteButton button,
                                                          bool recognizesDoubleClick,
                                                          bool recognizesLongPress) {
  auto found = states.find(button);
  if (found == states.end()) {
    states[button] = State{.isPressed = true,
                           .recognizesDoubleClick = recognizesDoubleClick,
                           .recognizesLongPress = recognizesLongPress};
    if (recognizesLongPress) {
      return {Command::scheduleLongPressTimeout(button)};
    }
    return {};
  }
  State& state = found->second;
  if (!state.waitingForSecondPress) {
    return {};  // a press while down
  }
  // The second press keeps what the first press recognised.
  state.isPressed = true;
  state.isSecondPress = true;
  state.waitingForSecondPress = false;
  std::vector<Command> commands{Command::cancelDoubleClickTimeout(button)};
  if (state.recognizesLongPress) {
    commands.push_back(Command::scheduleLongPressTimeout(button));
  }
  return commands;
}

std::vector<Command> RemoteButtonGestureRecognizer::release(RemoteButton button) {
  auto found = states.find(button);
  if (found == states.end() || !found->second.isPressed) {
    return {};
  }
  const State state = found->second;
  std::vector<Command> commands;
  if (state.recognizesLongPress) {
    commands.push_back(Command::cancelLongPressTimeout(button));
  }
  if (state.longPressTriggered) {
    states.erase(found);
  } else if (state.isSecondPress) {
    states.erase(found);
    commands.push_back(Command::trigger(button, ButtonTrigger::doubleClick));
  } else if (state.recognizesDoubleClick) {
    found->second.isPressed = false;
    found->second.waitingForSecondPress = true;
    commands.push_back(Command::scheduleDoubleClickTimeout(button));
  } else {
    states.erase(found);
    commands.push_back(Command::trigger(button, ButtonTrigger::singleClick));
  }
  return commands;
}

std::vector<Command> RemoteButtonGestureRecognizer::longPressTimedOut(RemoteButton button) {
  auto found = states.find(button);
  if (found == states.end() || !found->second.isPressed || !found->second.recognizesLongPress) {
    return {};
  }
  found->second.longPressTriggered = true;
  return {Command::trigger(button, ButtonTrigger::longPress)};
}

std::vector<Command> RemoteButtonGestureRecognizer::doubleClickTimedOut(RemoteButton button) {
  auto found = states.find(button);
  if (found == states.end() || !found->second.waitingForSecondPress) {
    return {};
  }
  states.erase(found);
  return {Command::trigger(button, ButtonTrigger::singleClick)};
}

}  // namespace kestrune
