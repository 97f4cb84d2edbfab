#pragma once

// The binding a press started its interaction with, and the check, at each guard tick of the
// held button and before each of its actions, that the button is still bound that way. Only a
// snapshot rebuilt from the settings and the monitor's collaborators answers that in full, but
// the rebuilt binding is a pure function of the stored settings and of a few answers read beside
// them (the features' overrides, the coordinator's profiles and hold targets). So a check that
// finds the settings unassigned since its last rebuild and those answers unchanged knows that a
// rebuild would bind exactly as the last one did, and skips it. Main queue only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

namespace kestrune {

class HIDHeldBinding {
 public:
  // What a snapshot of one button reads besides the stored settings, by trigger where it asks
  // per trigger (single click, double click, long press).
  struct Reads {
    std::optional<std::string> modeOverride;
    std::array<std::optional<ConfiguredButtonAction>, 3> actionOverrides;
    std::array<bool, 3> profileBindings{};
    std::optional<HoldTargetActions> holdTargets;

    friend bool operator==(const Reads&, const Reads&) = default;
  };

  explicit HIDHeldBinding(RemoteButtonInteractionSnapshot bound) : bound_(std::move(bound)) {}

  // Whether the button still binds as at the press. `settingsAssignments` counts every
  // assignment of a stored setting so far, `reads` are the answers as they stand, and `rebuild`
  // makes the button's snapshot now; it runs unless the last rebuild bound the same way under
  // the same count and answers.
  bool stillBound(std::uint64_t settingsAssignments, Reads reads,
                  const std::function<RemoteButtonInteractionSnapshot()>& rebuild);

 private:
  struct Confirmed {
    std::uint64_t settingsAssignments;
    Reads reads;
  };

  RemoteButtonInteractionSnapshot bound_;
  // What the last rebuild that bound the same way was made under.
  std::optional<Confirmed> confirmed_;
};

}  // namespace kestrune
