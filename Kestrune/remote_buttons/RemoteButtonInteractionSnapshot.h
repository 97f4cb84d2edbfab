#pragma once

// What one button is bound to at the moment it is pressed, and the rules that decide whether
// its hold mode can run, why not, whether a later snapshot binds it the same way and which
// mode to keep after a binding changes. Plain values and pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"

namespace kestrune {

// Built by the settings store when a button is pressed; not persisted.
struct RemoteButtonInteractionSnapshot {
  RemoteButtonInteractionSettings settings;  // its two times drive the controller's timers
  // Absent when the stored mode text is none of the five modes.
  std::optional<RemoteButtonHoldMode> mode = RemoteButtonHoldMode::once;
  ConfiguredButtonAction single;       // bound to the single click
  ConfiguredButtonAction doubleClick;  // bound to the double click
  ConfiguredButtonAction longPress;    // bound to the long press
  // At least one of the three triggers is bound by a button profile, invisible to these rules.
  bool hasOpaqueBinding = false;
  std::uint64_t repeatInterval = 100;                         // milliseconds between two repeats
  std::optional<std::int64_t> repeatSingleStartMilliseconds;  // earliest first repeatSingle
  bool repeatAllowed = true;   // false: no repeat timer is armed for this press
  bool allowsKeyHold = false;  // whether this button may use a hold-down mode
  std::optional<ConfiguredButtonAction> holdableSingle;  // whose key singleHold presses
  std::optional<ConfiguredButtonAction> holdableLong;    // whose key longHold presses
  bool opaqueDouble = false;  // the double click is bound by a button profile
  bool opaqueLong = false;    // the long press is bound by a button profile

  // Empty when the mode can run for this binding.
  std::vector<RemoteButtonHoldBlocker> blockers(RemoteButtonHoldMode mode) const;
  // Localisation key of the reason why the snapshot's own mode cannot run; absent when it can.
  std::optional<std::string> unavailableReason() const;
  // Whether a later snapshot binds the button the same way; timing and repeat fields are not
  // compared, so a change of timing alone is no change of binding.
  bool hasSameBinding(const RemoteButtonInteractionSnapshot& other) const;
  // Called on the snapshot taken after one trigger's action changed: whether the button's
  // previous hold mode must be cleared.
  bool shouldClearHold(ButtonTrigger changed, RemoteButtonHoldMode previousHold) const;
  // Settles the mode the snapshot of `button` was given, the stored one or, when
  // `modeOverridden`, an override's: a repeat the migration gave the button yields to any other
  // use of it, and a mode that cannot run becomes once, unless the override holds a key down.
  void settleMode(RemoteButton button, bool modeOverridden);

  friend bool operator==(const RemoteButtonInteractionSnapshot&,
                         const RemoteButtonInteractionSnapshot&) = default;
};

// The hold-mode default applied after a button's binding changed.
struct RemoteButtonHoldModeDefault {
  RemoteButtonHoldModeDefault() = delete;
  // The mode to store: repeatSingle for a button without an explicit mode whose snapshot mode
  // is once and for which repeatSingle could run; otherwise absent (nothing to store).
  static std::optional<RemoteButtonHoldMode> storedMode(
      const std::optional<RemoteButtonHoldMode>& explicitMode,
      const RemoteButtonInteractionSnapshot& snapshot);
};

}  // namespace kestrune
