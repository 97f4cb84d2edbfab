#pragma once

// The state of the Mac microphone voice mode as the views show it, and where a switch of the
// mode came from. Plain values; any thread.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"

namespace kestrune {

class MacMicrophoneSessionState {
 public:
  // In declaration order; `failed` carries its failure.
  enum class Phase { failed, idle, armed, preparing, recording, stopping };

  constexpr MacMicrophoneSessionState() = default;
  static constexpr MacMicrophoneSessionState failed(MacMicrophoneFailure failure) {
    return MacMicrophoneSessionState(Phase::failed, failure);
  }
  static constexpr MacMicrophoneSessionState idle() { return {}; }
  static constexpr MacMicrophoneSessionState armed() { return {Phase::armed}; }
  static constexpr MacMicrophoneSessionState preparing() { return {Phase::preparing}; }
  static constexpr MacMicrophoneSessionState recording() { return {Phase::recording}; }
  static constexpr MacMicrophoneSessionState stopping() { return {Phase::stopping}; }

  constexpr Phase phase() const { return phase_; }
  // The failure of a `failed` state; meaningless otherwise.
  constexpr MacMicrophoneFailure failure() const { return failure_; }

  // The string-table key of the state: "audio.mac_microphone." and the phase, or for a failure
  // "audio.mac_microphone.error." and the failure's raw value.
  std::string statusKey() const;

  // Equal in phase and, when failed, in failure.
  friend constexpr bool operator==(const MacMicrophoneSessionState& a,
                                   const MacMicrophoneSessionState& b) {
    return a.phase_ == b.phase_ && (a.phase_ != Phase::failed || a.failure_ == b.failure_);
  }

 private:
  constexpr MacMicrophoneSessionState(Phase phase,
                                      MacMicrophoneFailure failure = MacMicrophoneFailure::busy)
      : phase_(phase), failure_(failure) {}

  Phase phase_ = Phase::idle;
  MacMicrophoneFailure failure_ = MacMicrophoneFailure::busy;
};

// The Mac-microphone session is preparing, recording or stopping: it holds the default input
// and needs the output as it is.
bool isMacMicrophoneSessionRunning(const MacMicrophoneSessionState& state);

// Where the user switched the mode: the settings window's control, the status menu, the hot key.
enum class MacMicrophoneEntry { connectionPage, statusMenu, shortcut };

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MacMicrophoneSessionState::Phase> {
  using P = kestrune::MacMicrophoneSessionState::Phase;
  static constexpr std::array entries{
      std::pair{P::failed, std::string_view("failed")},
      std::pair{P::idle, std::string_view("idle")},
      std::pair{P::armed, std::string_view("armed")},
      std::pair{P::preparing, std::string_view("preparing")},
      std::pair{P::recording, std::string_view("recording")},
      std::pair{P::stopping, std::string_view("stopping")},
  };
};

// The entry's token in the log.
template <>
struct lumaro::EnumTable<kestrune::MacMicrophoneEntry> {
  using E = kestrune::MacMicrophoneEntry;
  static constexpr std::array entries{
      std::pair{E::connectionPage, std::string_view("connection_page")},
      std::pair{E::statusMenu, std::string_view("status_menu")},
      std::pair{E::shortcut, std::string_view("shortcut")},
  };
};
