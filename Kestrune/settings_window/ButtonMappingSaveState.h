#pragma once

// The records of the mapping page's writes: what the last binding write and the last hold-mode
// write were for, how each ended, and what a retry of a failed one writes again; and the
// pending request to save the mapping as a named profile; what a save status line shows. Only the
// settings window makes and changes them, on the main queue; plain values, copied freely.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"

namespace kestrune {

struct ButtonMappingWriteRecovery {
  // How a write ended, as storage read back tells: saved (holds the requested value), failed
  // (holds another; may be retried) or unknown (could not be read back).
  enum class Outcome { saved, failed, unknown };
  // The case name, as log lines write it.
  static std::string_view name(Outcome outcome);
  // Why, as log lines write it: "storage_confirmed", "storage_failed" or "reload_failed".
  static std::string_view reason(Outcome outcome);
};

// What a write was for. A hold-mode write has no trigger.
struct ButtonMappingSaveTarget {
  // The mapping profile being edited; none is the base mapping.
  std::optional<lumaro::Uuid> profileID;
  // The selected remote profile when the write happened.
  std::optional<lumaro::Uuid> deviceID;
  RemoteButton button;
  std::optional<ButtonTrigger> trigger;

  friend bool operator==(const ButtonMappingSaveTarget&, const ButtonMappingSaveTarget&) = default;
};

struct ButtonMappingSaveState {
  // Write this binding again (none when none was requested).
  struct RetryAction {
    std::optional<ConfiguredButtonAction> action;
    friend bool operator==(const RetryAction&, const RetryAction&) = default;
  };
  // Write this hold mode again.
  struct RetryHold {
    RemoteButtonHoldMode mode;
    friend bool operator==(const RetryHold&, const RetryHold&) = default;
  };
  using Retry = std::variant<RetryAction, RetryHold>;

  std::optional<ButtonMappingSaveTarget> target;
  std::optional<ButtonMappingWriteRecovery::Outcome> outcome;
  // Set only with the outcome failed.
  std::optional<Retry> retry;
  // New for every record stored; the save status keys its success timer on it.
  lumaro::Uuid receipt;
  // Of hold-mode writes: the button's single-click, double-click and long-press actions and its
  // hold mode as read right after the write.
  std::vector<ConfiguredButtonAction> holdActions;
  std::optional<RemoteButtonHoldMode> holdMode;
  // A binding write sent the button's hold mode back to once, and that write was saved (or not).
  bool holdClearedByActionChange = false;
  bool holdClearFailedByActionChange = false;

  // Nothing recorded, with the given new receipt.
  static ButtonMappingSaveState idle(lumaro::Uuid receipt);

  // Repeats the recorded write through the matching writer, synchronously, when the record is a
  // failed write for exactly `target` and has a retry; true when a writer was called. The record
  // is left unchanged: the writers store their own.
  bool performRetry(
      const ButtonMappingSaveTarget& target,
      const std::function<void(const std::optional<ConfiguredButtonAction>&)>& writeAction,
      const std::function<void(const RemoteButtonHoldMode&)>& writeHold) const;

  friend bool operator==(const ButtonMappingSaveState&, const ButtonMappingSaveState&) = default;
};

// A pending request to save the mapping being edited as a new named profile.
struct ButtonMappingProfileCreation {
  lumaro::Uuid id;
  // The mapping profile copied; none is the base mapping.
  std::optional<lumaro::Uuid> sourceProfileID;
  std::optional<lumaro::Uuid> deviceID;
  // What is copied, as shown.
  std::string sourceName;
  // The new profile's name as typed.
  std::string name;

  friend bool operator==(const ButtonMappingProfileCreation&,
                         const ButtonMappingProfileCreation&) = default;
};

// What one save status line shows: the record it reads (the page's record when its target is
// this line's, else a new idle one) and what it is for.
struct MappingSaveStatus {
  ButtonMappingSaveState shown;
  // A binding (or, for the hold line, a hold mode) can be written from here.
  bool writable = false;
  // A mapping profile, not the remote's own mapping, is being edited.
  bool profileEdited = false;
  // The hold editor's line: it reads the hold-mode record and has no trigger.
  bool holdOnly = false;
  RemoteButton button = RemoteButton::ok;
  std::optional<ButtonTrigger> trigger;
  // The target this line's record must have: the edited mapping profile, the selected remote,
  // the button and (for a binding line) the trigger.
  ButtonMappingSaveTarget target;

  friend bool operator==(const MappingSaveStatus&, const MappingSaveStatus&) = default;
};

}  // namespace kestrune
