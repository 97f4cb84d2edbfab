#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

#include <algorithm>

namespace kestrune {

namespace {

using Mode = RemoteButtonHoldMode;
using Blocker = RemoteButtonHoldBlocker;

// Disabled, or a custom shortcut that has no shortcut.
bool isUnset(const ConfiguredButtonAction& action) {
  return action.action == ButtonAction::disabled ||
         (action.action == ButtonAction::customShortcut && !action.shortcut);
}

// Whether the action could repeat while a button is held.
std::vector<Blocker> repeatBlockers(const ConfiguredButtonAction& action) {
  if (isUnset(action)) {
    return {Blocker::actionUnset()};
  }
  if (action.allowsHoldRepeat()) {
    return {};
  }
  return {Blocker::actionNotRepeatable(action)};
}

// Whether the action's key could be held down.
std::vector<Blocker> holdBlockers(const std::optional<ConfiguredButtonAction>& action) {
  if (!action || isUnset(*action)) {
    return {Blocker::actionUnset()};
  }
  if (!action->holdableKey()) {
    return {Blocker::actionNotHoldable(*action)};
  }
  return {};
}

bool hasHoldableKey(const std::optional<ConfiguredButtonAction>& action) {
  return action && action->holdableKey().has_value();
}

bool hasValidTiming(const RemoteButtonInteractionSettings& settings) {
  return isValidGestureTiming(settings.doubleClickMilliseconds, settings.longPressMilliseconds);
}

}  // namespace

std::vector<RemoteButtonHoldBlocker> RemoteButtonInteractionSnapshot::blockers(Mode forMode) const {
  if (forMode == Mode::once) {
    return {};
  }
  if (!hasValidTiming(settings)) {
    return {Blocker::timingInvalid()};
  }
  if (isHoldDown(forMode) && !allowsKeyHold) {
    return {Blocker::buttonNotHoldable()};
  }
  switch (forMode) {
    case Mode::singleHold:
      return holdBlockers(holdableSingle);
    case Mode::longHold:
      return holdBlockers(holdableLong);
    case Mode::repeatLong:
      if (hasOpaqueBinding) {
        return {Blocker::profileOwned()};
      }
      if (opaqueLong) {
        return {Blocker::longPressOwnedByProfile()};
      }
      return repeatBlockers(longPress);
    case Mode::repeatSingle: {
      if (hasOpaqueBinding) {
        return {Blocker::profileOwned()};
      }
      auto found = repeatBlockers(single);
      if (opaqueLong) {
        found.push_back(Blocker::longPressOwnedByProfile());
      } else if (longPress.action != ButtonAction::disabled) {
        // A custom shortcut without a shortcut still occupies the long press here.
        found.push_back(Blocker::longPressConfigured(longPress));
      }
      return found;
    }
    case Mode::once:
      break;
  }
  return {};
}

std::optional<std::string> RemoteButtonInteractionSnapshot::unavailableReason() const {
  if (!hasValidTiming(settings) || !mode) {
    return "button_mapping.hold_invalid";
  }
  if (isHoldDown(*mode) && !allowsKeyHold) {
    return "button_mapping.hold_button_unavailable";
  }
  switch (*mode) {
    case Mode::once:
      return std::nullopt;
    case Mode::repeatLong:
      // Unlike blockers(), a long press owned by a profile is not consulted here.
      if (!hasOpaqueBinding && longPress.allowsHoldRepeat()) {
        return std::nullopt;
      }
      return "button_mapping.hold_repeat_long_unavailable";
    case Mode::repeatSingle:
      if (!hasOpaqueBinding && single.allowsHoldRepeat() && !opaqueLong &&
          longPress.action == ButtonAction::disabled) {
        return std::nullopt;
      }
      return "button_mapping.hold_repeat_single_unavailable";
    case Mode::singleHold:
      if (hasHoldableKey(holdableSingle)) {
        return std::nullopt;
      }
      return "button_mapping.hold_single_hold_unavailable";
    case Mode::longHold:
      if (hasHoldableKey(holdableLong)) {
        return std::nullopt;
      }
      return "button_mapping.hold_long_hold_unavailable";
  }
  return std::nullopt;
}

bool RemoteButtonInteractionSnapshot::hasSameBinding(
    const RemoteButtonInteractionSnapshot& other) const {
  return mode == other.mode && single == other.single && doubleClick == other.doubleClick &&
         longPress == other.longPress && hasOpaqueBinding == other.hasOpaqueBinding &&
         opaqueDouble == other.opaqueDouble && opaqueLong == other.opaqueLong &&
         holdableSingle == other.holdableSingle && holdableLong == other.holdableLong &&
         allowsKeyHold == other.allowsKeyHold;
}

bool RemoteButtonInteractionSnapshot::shouldClearHold(ButtonTrigger changed,
                                                      Mode previousHold) const {
  if (previousHold == Mode::once) {
    return false;
  }
  switch (changed) {
    case ButtonTrigger::singleClick:
      if (previousHold == Mode::repeatSingle || previousHold == Mode::singleHold) {
        return true;
      }
      break;
    case ButtonTrigger::longPress:
      if (previousHold == Mode::repeatLong || previousHold == Mode::longHold) {
        return true;
      }
      break;
    case ButtonTrigger::doubleClick:
      break;
  }
  return !blockers(previousHold).empty();
}

std::optional<RemoteButtonHoldMode> RemoteButtonHoldModeDefault::storedMode(
    const std::optional<RemoteButtonHoldMode>& explicitMode,
    const RemoteButtonInteractionSnapshot& snapshot) {
  if (explicitMode || snapshot.mode != Mode::once) {
    return std::nullopt;
  }
  auto candidate = snapshot;
  candidate.mode = Mode::repeatSingle;
  if (candidate.unavailableReason()) {
    return std::nullopt;
  }
  return Mode::repeatSingle;
}

void RemoteButtonInteractionSnapshot::settleMode(RemoteButton button, bool modeOverridden) {
  // A repeat the migration gave the button yields to any other use of it; one the user chose
  // is judged by the veto alone.
  const auto& migrated = settings.migratedRepeatButtons;
  if (mode == Mode::repeatSingle && !modeOverridden && migrated &&
      std::ranges::find(*migrated, lumaro::toRaw(button)) != migrated->end()) {
    const bool otherwiseUsed =
        hasOpaqueBinding || opaqueDouble || doubleClick.action != ButtonAction::disabled ||
        opaqueLong || longPress.action != ButtonAction::disabled || !single.allowsHoldRepeat();
    if (otherwiseUsed) {
      mode = Mode::once;
    }
  }
  // The veto: a mode that cannot run is once, unless the override holds a key down.
  if (mode && !blockers(*mode).empty() && !(isHoldDown(*mode) && modeOverridden)) {
    mode = Mode::once;
  }
}

}  // namespace kestrune
