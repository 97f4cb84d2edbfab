#pragma once

// The answers of the wait for a safe text field before voice starts: why a wait was cancelled,
// the immediate answer a voice start gets, the later answer a waiting start receives, and the
// state reported to the wait's owner. Plain values.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Stored and logged by raw value; text that is no raw value makes no cancellation.
enum class VoiceInputDestinationCancellation {
  actionFailed,   // the action that announced the target switch reported failure
  superseded,     // a newer switch began, the waiting start gave up, or the application stops
  targetChanged,  // the application in front is not, or no longer, the expected one
  timedOut,       // the switch lapsed
};

// The immediate answer to a voice start that asks whether it may go ahead.
struct VoiceInputDestinationWait {
  struct Cancelled {
    VoiceInputDestinationCancellation reason;
  };
  // The later answer comes through the completion. The waiter gives the wait up by its
  // request (VoiceInputDestinationCoordinator::giveUp), which ends it at once, as superseded;
  // once the wait has been answered that does nothing.
  struct Waiting {
    std::uint64_t requestID = 0;
  };
  struct Immediate {};

  std::variant<Cancelled, Waiting, Immediate> value;

  static VoiceInputDestinationWait cancelled(VoiceInputDestinationCancellation reason) {
    return {Cancelled{reason}};
  }
  static VoiceInputDestinationWait waiting(std::uint64_t requestID) { return {Waiting{requestID}}; }
  static VoiceInputDestinationWait immediate() { return {Immediate{}}; }
};

// The later answer given to a start that was told to wait.
struct VoiceInputDestinationWaitResult {
  struct Cancelled {
    VoiceInputDestinationCancellation reason;
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };

  std::variant<Cancelled, Ready> value;

  static VoiceInputDestinationWaitResult cancelled(VoiceInputDestinationCancellation reason) {
    return {Cancelled{reason}};
  }
  static VoiceInputDestinationWaitResult ready() { return {Ready{}}; }

  friend bool operator==(const VoiceInputDestinationWaitResult&,
                         const VoiceInputDestinationWaitResult&) = default;
};

// What the wait reports to its owner's status handler.
struct VoiceInputDestinationState {
  struct Cancelled {
    VoiceInputDestinationCancellation reason;
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };

  std::variant<Cancelled, Waiting, Ready> value;

  static VoiceInputDestinationState cancelled(VoiceInputDestinationCancellation reason) {
    return {Cancelled{reason}};
  }
  static VoiceInputDestinationState waiting() { return {Waiting{}}; }
  static VoiceInputDestinationState ready() { return {Ready{}}; }

  friend bool operator==(const VoiceInputDestinationState&,
                         const VoiceInputDestinationState&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceInputDestinationCancellation> {
  using C = kestrune::VoiceInputDestinationCancellation;
  static constexpr std::array entries{
      std::pair{C::actionFailed, std::string_view("action_failed")},
      std::pair{C::superseded, std::string_view("superseded")},
      std::pair{C::targetChanged, std::string_view("target_changed")},
      std::pair{C::timedOut, std::string_view("timed_out")},
  };
};
