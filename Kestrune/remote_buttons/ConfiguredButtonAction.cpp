#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"

#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

ConfiguredButtonAction ConfiguredButtonAction::normalizedForExecution() const {
  if (action == ButtonAction::customShortcut && !shortcut) {
    return disabled();
  }
  return *this;
}

std::optional<HoldableKey> ConfiguredButtonAction::holdableKey() const {
  switch (action) {
    case ButtonAction::arrowUp:
      return HoldableKey{126, 0};
    case ButtonAction::arrowDown:
      return HoldableKey{125, 0};
    case ButtonAction::arrowLeft:
      return HoldableKey{123, 0};
    case ButtonAction::arrowRight:
      return HoldableKey{124, 0};
    case ButtonAction::customShortcut:
      if (shortcut && isArrowKey(shortcut->keyCode)) {
        return HoldableKey{shortcut->keyCode, shortcut->cgEventFlags()};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool ConfiguredButtonAction::isDirectionalOrDeleteBackward() const {
  switch (action) {
    case ButtonAction::arrowUp:
    case ButtonAction::arrowDown:
    case ButtonAction::arrowLeft:
    case ButtonAction::arrowRight:
    case ButtonAction::deleteBackward:
      return true;
    case ButtonAction::customShortcut:
      return shortcut && shortcut->isRepeatableNavigationKey();
    default:
      return false;
  }
}

bool ConfiguredButtonAction::allowsHoldRepeat() const {
  if (action == ButtonAction::disabled || action == ButtonAction::appSwitcher) {
    return false;
  }
  if (allowsRepeat(action)) {
    return true;
  }
  return action == ButtonAction::customShortcut && shortcut &&
         shortcut->isRepeatableNavigationKey();
}

}  // namespace kestrune
