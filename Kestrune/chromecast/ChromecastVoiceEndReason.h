#pragma once

// Why a Chromecast voice session ended, with the text and the completion word of its completion
// log line, and the two steps of the coordinator's function-key drive. Plain values; any thread.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrune {

// Equal when the case and, for `Cancelled`, the reason are equal.
struct ChromecastVoiceEndReason {
  // The session was cut short with a snake_case reason ("audio_timeout", "host_stop", ...).
  struct Cancelled {
    std::string reason;
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  // The remote ended its stream.
  struct HoldRelease {
    friend bool operator==(const HoldRelease&, const HoldRelease&) = default;
  };
  struct ToggleSecondTap {
    friend bool operator==(const ToggleSecondTap&, const ToggleSecondTap&) = default;
  };
  struct HostStop {
    friend bool operator==(const HostStop&, const HostStop&) = default;
  };

  using Value = std::variant<Cancelled, HoldRelease, ToggleSecondTap, HostStop>;

  template <class Case>
  requires std::is_constructible_v<Value, Case> ChromecastVoiceEndReason(Case reason)
      : value(std::move(reason)) {}

  // "cancelled." followed by the reason, "hold_release", "toggle_second_tap" or "host_stop".
  std::string logText() const;
  // "forced" for a cancellation and a host stop, "normal" otherwise.
  std::string_view completion() const;

  Value value;

  friend bool operator==(const ChromecastVoiceEndReason&,
                         const ChromecastVoiceEndReason&) = default;
};

// One step of the function-key drive: the voice tool's key goes down or up for the remote.
enum class ChromecastFunctionKeyEvent {
  press,
  release,
};

}  // namespace kestrune
