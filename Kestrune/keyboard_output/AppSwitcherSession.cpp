#include "Kestrune/keyboard_output/AppSwitcherSession.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard_output/ThreadPause.h"

namespace kestrune {

AppSwitcherSession::AppSwitcherSession(KeyStatePoster keyStatePoster, lumaro::MainQueue& mainQueue,
                                       ThreadPause& pause, std::unique_ptr<EdgeLog> log)
    : keyStatePoster_(std::move(keyStatePoster)),
      mainQueue_(mainQueue),
      pause_(pause),
      log_(std::move(log)) {}

bool AppSwitcherSession::post(std::uint16_t keyCode, bool isDown, ModifierFlags flags,
                              std::string_view role) {
  const bool posted = keyStatePoster_(keyCode, isDown, flags.rawValue);
  std::string line = "role=";
  line += role;
  line += " key_code=" + std::to_string(keyCode);
  line += isDown ? " edge=down" : " edge=up";
  line += flags.contains(ModifierFlags::command) ? " command=true" : " command=false";
  line += posted ? " success=true" : " success=false";
  log_->write(line);
  return posted;
}

bool AppSwitcherSession::tap(std::uint16_t keyCode, ModifierFlags flags, std::string_view role) {
  const bool down = post(keyCode, true, flags, role);
  pause_.pause(kTapPause);
  const bool up = post(keyCode, false, flags, role);
  return down && up;
}

void AppSwitcherSession::releasePendingCommand() {
  if (!commandReleasePending_) {
    return;
  }
  commandReleasePending_ = false;
  hasPendingRelease_ = false;
  post(kCommand, false, ModifierFlags{}, "command");
}

void AppSwitcherSession::schedule(lumaro::TimerSlot& slot, lumaro::Duration delay,
                                  void (AppSwitcherSession::*step)()) {
  // The slot cancels the step when the session goes, so it never runs without the session.
  slot.replace(mainQueue_.postAfter(delay, [this, step] { (this->*step)(); }));
}

bool AppSwitcherSession::advance() {
  if (isActive_) {
    return isWindowPickerActive_ ? true : tap(kTab, ModifierFlags::command, "tab");
  }
  if (!post(kCommand, true, ModifierFlags::command, "command")) {
    return false;
  }
  pause_.pause(kOpenPause);
  if (tap(kTab, ModifierFlags::command, "tab")) {
    isActive_ = true;
    return true;
  }
  post(kCommand, false, ModifierFlags{}, "command");
  return false;
}

bool AppSwitcherSession::moveSelection(bool left) {
  if (!isActive_) {
    return false;
  }
  if (!isWindowPickerActive_) {
    if (arrowNavigationSupported_ == false) {
      return tap(kTab,
                 left ? (ModifierFlags::command | ModifierFlags::shift) : ModifierFlags::command,
                 "cycle");
    }
    return tap(left ? kLeftArrow : kRightArrow, ModifierFlags::command, "selection");
  }
  releasePendingCommand();
  if (!tap(left ? kLeftArrow : kRightArrow, ModifierFlags{}, "selection")) {
    return false;
  }
  pickerHasHighlight_ = true;
  return true;
}

bool AppSwitcherSession::cycleSelection(bool left) {
  if (!isActive_) {
    return false;
  }
  return tap(kTab, left ? (ModifierFlags::command | ModifierFlags::shift) : ModifierFlags::command,
             "cycle");
}

bool AppSwitcherSession::moveWindowSelection(bool up) {
  if (!isActive_) {
    return false;
  }
  if (!isWindowPickerActive_) {
    const bool tapped = tap(kDownArrow, ModifierFlags::command, "window_picker");
    isWindowPickerActive_ = true;
    pickerHasHighlight_ = false;
    commandReleasePending_ = true;
    hasPendingRelease_ = true;
    schedule(commandReleaseStep_, kCommandReleaseDelay, &AppSwitcherSession::releasePendingCommand);
    return tapped;
  }
  releasePendingCommand();
  const std::uint16_t key = up ? kUpArrow : kDownArrow;
  if (!post(key, true, ModifierFlags{}, "window_selection") ||
      !post(key, false, ModifierFlags{}, "window_selection")) {
    return false;
  }
  pickerHasHighlight_ = true;
  return true;
}

bool AppSwitcherSession::confirm() {
  if (!isActive_) {
    return true;
  }
  if (isWindowPickerActive_) {
    releasePendingCommand();
    const bool tapped = tap(kReturn, ModifierFlags{}, "return");
    isActive_ = false;
    isWindowPickerActive_ = false;
    return tapped;
  }
  isActive_ = false;
  if (!post(kOption, true, ModifierFlags::command | ModifierFlags::option, "option")) {
    return post(kCommand, false, ModifierFlags{}, "command");
  }
  hasPendingRelease_ = true;
  schedule(optionHoldStep_, kOptionHoldDelay, &AppSwitcherSession::runOptionHold);
  return true;
}

void AppSwitcherSession::runOptionHold() {
  post(kCommand, false, ModifierFlags::option, "command");
  schedule(optionReleaseStep_, kOptionReleaseDelay, &AppSwitcherSession::runOptionRelease);
}

void AppSwitcherSession::runOptionRelease() {
  post(kOption, false, ModifierFlags{}, "option");
  hasPendingRelease_ = false;
}

bool AppSwitcherSession::dismiss(bool alreadyDismissed) {
  if (!isActive_) {
    return true;
  }
  bool result = true;
  if (isWindowPickerActive_) {
    releasePendingCommand();
    if (!alreadyDismissed) {
      const bool down = post(kEscape, true, ModifierFlags{}, "escape");
      const bool up = post(kEscape, false, ModifierFlags{}, "escape");
      result = down && up;
    }
    isWindowPickerActive_ = false;
  } else {
    if (!alreadyDismissed) {
      const bool down = post(kEscape, true, ModifierFlags::command, "escape");
      const bool up = post(kEscape, false, ModifierFlags::command, "escape");
      result = down && up;
    }
    result = post(kCommand, false, ModifierFlags{}, "command") && result;
  }
  isActive_ = false;
  return result;
}

bool AppSwitcherSession::forceEscape() {
  isWindowPickerActive_ = false;
  commandReleasePending_ = false;
  isActive_ = false;
  hasPendingRelease_ = false;
  return post(kEscape, true, ModifierFlags{}, "escape") &&
         post(kEscape, false, ModifierFlags{}, "escape");
}

bool AppSwitcherSession::releaseHeldModifiers() {
  const bool command = post(kCommand, false, ModifierFlags{}, "command");
  const bool option = post(kOption, false, ModifierFlags{}, "option");
  hasPendingRelease_ = false;
  isWindowPickerActive_ = false;
  commandReleasePending_ = false;
  optionHoldStep_.cancel();
  optionReleaseStep_.cancel();
  return command && option;
}

}  // namespace kestrune
