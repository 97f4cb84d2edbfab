#pragma once

// What holding a remote button does, and why a hold mode may be unable to run for a binding.
// Plain values and pure functions, any thread.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"

namespace kestrune {

// In the order in which the modes are listed to the user.
enum class RemoteButtonHoldMode {
  once,          // every gesture fires its action once
  repeatLong,    // past the long-press time the long action fires, then repeats while held
  repeatSingle,  // the single action fires, then repeats while held
  singleHold,    // the single binding's key stays down while the button is held
  longHold,      // past the long-press time the long binding's key stays down until release
};

// True for the two modes that keep a key pressed down.
bool isHoldDown(RemoteButtonHoldMode mode);
// "button_mapping.hold_mode." followed by the raw value in lower case.
std::string localizationKey(RemoteButtonHoldMode mode);

// Why a hold mode cannot run for a binding. Three reasons carry the offending action.
struct RemoteButtonHoldBlocker {
  // The action that would repeat does not allow hold repeat.
  struct ActionNotRepeatable {
    ConfiguredButtonAction action;
    friend bool operator==(const ActionNotRepeatable&, const ActionNotRepeatable&) = default;
  };
  // The action that would be held down has no holdable key.
  struct ActionNotHoldable {
    ConfiguredButtonAction action;
    friend bool operator==(const ActionNotHoldable&, const ActionNotHoldable&) = default;
  };
  // repeatSingle needs the long press free, but it is bound to this action.
  struct LongPressConfigured {
    ConfiguredButtonAction action;
    friend bool operator==(const LongPressConfigured&, const LongPressConfigured&) = default;
  };
  // The double-click or long-press time lies outside the valid ranges.
  struct TimingInvalid {
    friend bool operator==(const TimingInvalid&, const TimingInvalid&) = default;
  };
  // A binding of the button comes from a button profile, which these rules cannot judge.
  struct ProfileOwned {
    friend bool operator==(const ProfileOwned&, const ProfileOwned&) = default;
  };
  // The action that would repeat or be held is unset.
  struct ActionUnset {
    friend bool operator==(const ActionUnset&, const ActionUnset&) = default;
  };
  // A hold-down mode on a button that does not allow key holds.
  struct ButtonNotHoldable {
    friend bool operator==(const ButtonNotHoldable&, const ButtonNotHoldable&) = default;
  };
  // The long-press binding comes from a button profile.
  struct LongPressOwnedByProfile {
    friend bool operator==(const LongPressOwnedByProfile&,
                           const LongPressOwnedByProfile&) = default;
  };

  std::variant<ActionNotRepeatable, ActionNotHoldable, LongPressConfigured, TimingInvalid,
               ProfileOwned, ActionUnset, ButtonNotHoldable, LongPressOwnedByProfile>
      reason;

  static RemoteButtonHoldBlocker actionNotRepeatable(ConfiguredButtonAction action) {
    return {ActionNotRepeatable{std::move(action)}};
  }
  static RemoteButtonHoldBlocker actionNotHoldable(ConfiguredButtonAction action) {
    return {ActionNotHoldable{std::move(action)}};
  }
  static RemoteButtonHoldBlocker longPressConfigured(ConfiguredButtonAction action) {
    return {LongPressConfigured{std::move(action)}};
  }
  static RemoteButtonHoldBlocker timingInvalid() { return {TimingInvalid{}}; }
  static RemoteButtonHoldBlocker profileOwned() { return {ProfileOwned{}}; }
  static RemoteButtonHoldBlocker actionUnset() { return {ActionUnset{}}; }
  static RemoteButtonHoldBlocker buttonNotHoldable() { return {ButtonNotHoldable{}}; }
  static RemoteButtonHoldBlocker longPressOwnedByProfile() { return {LongPressOwnedByProfile{}}; }

  friend bool operator==(const RemoteButtonHoldBlocker&, const RemoteButtonHoldBlocker&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteButtonHoldMode> {
  using M = kestrune::RemoteButtonHoldMode;
  static constexpr std::array entries{
      std::pair{M::once, std::string_view("once")},
      std::pair{M::repeatLong, std::string_view("repeatLong")},
      std::pair{M::repeatSingle, std::string_view("repeatSingle")},
      std::pair{M::singleHold, std::string_view("singleHold")},
      std::pair{M::longHold, std::string_view("longHold")},
  };
};
