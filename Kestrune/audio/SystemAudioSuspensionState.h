#pragma once

// The system's sleep and session events as the coordinator receives them, the reasons for which
// it holds system audio suspended, and the default-input switch it holds while the laptop lid is
// closed. Plain values the coordinator owns; main queue only.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace lumaro::platform {
class AudioHardware;
}

namespace kestrune {

enum class SystemAudioLifecycleEvent {
  screenDidSleep,
  screenDidWake,
  sessionDidResignActive,
  sessionDidBecomeActive,
  systemWillSleep,
  systemDidWake,
};

enum class SystemAudioSuspensionReason {
  // Part of the vocabulary; no event adds it, as a sleeping display alone keeps audio going.
  screenSleeping,
  sessionInactive,
  systemSleeping,
};

struct SystemAudioSuspensionState {
  std::set<SystemAudioSuspensionReason> reasons;

  bool isSuspended() const { return !reasons.empty(); }
  // Adds or removes the event's reason; true when the set changed. Screen events change nothing.
  bool apply(SystemAudioLifecycleEvent event);
  // The reasons' raw values in ascending order joined by ","; "none" when there is none.
  std::string diagnostic() const;

  friend bool operator==(const SystemAudioSuspensionState&,
                         const SystemAudioSuspensionState&) = default;
};

struct ClosedDisplayRemoteInput {
  // A default-input switch made because the lid is closed.
  struct Lease {
    // The default input's UID before the switch.
    std::string previous;
    // The UID it was switched to.
    std::string selected;
    friend bool operator==(const Lease&, const Lease&) = default;
  };

  std::optional<Lease> lease;
  // The user moved the default input away from the leased device while the lease was held.
  bool manuallyOverridden = false;

  // False when the machine has no lid or its state cannot be read.
  static bool isLidClosed(lumaro::platform::AudioHardware& hardware);

  friend bool operator==(const ClosedDisplayRemoteInput&,
                         const ClosedDisplayRemoteInput&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::SystemAudioLifecycleEvent> {
  using E = kestrune::SystemAudioLifecycleEvent;
  static constexpr std::array entries{
      std::pair{E::screenDidSleep, std::string_view("screen_did_sleep")},
      std::pair{E::screenDidWake, std::string_view("screen_did_wake")},
      std::pair{E::sessionDidResignActive, std::string_view("session_did_resign_active")},
      std::pair{E::sessionDidBecomeActive, std::string_view("session_did_become_active")},
      std::pair{E::systemWillSleep, std::string_view("system_will_sleep")},
      std::pair{E::systemDidWake, std::string_view("system_did_wake")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::SystemAudioSuspensionReason> {
  using R = kestrune::SystemAudioSuspensionReason;
  static constexpr std::array entries{
      std::pair{R::screenSleeping, std::string_view("screen_sleeping")},
      std::pair{R::sessionInactive, std::string_view("session_inactive")},
      std::pair{R::systemSleeping, std::string_view("system_sleeping")},
  };
};
