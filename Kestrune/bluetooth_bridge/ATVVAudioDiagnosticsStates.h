#pragma once

// The states a voice stream's diagnostics record and write into their lines, each with the text
// it is logged as. Where a state has a first value before anything is recorded ("unknown",
// "none", "unobserved"), that value is a member too.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Who started the stream.
enum class ATVVStreamOrigin { unknown, implicitAudio, hostRequested, remoteInitiated };

// Why the stream stopped; the first stop wins.
enum class ATVVStopReason { remoteStop, startRejected, sessionReset, noStreamStart };

// Why the bridge or the coordinator refused the stream's start; the first refusal wins.
enum class ATVVStartRejection {
  none,
  protocolNotReady,
  peerNotBonded,
  cancelledOpen,
  unsupportedAudio,
  macMicrophoneBusy,
  deviceContextUnavailable,
  pendingStartBusy,
  anotherSessionActive,
  voiceKeyNotNeutralized,
  audioOutputUnavailable,
  voiceKeyPressFailed,
};

// The pre-roll buffer samples were lost from, and why.
enum class ATVVBufferStage { configuration, command };
enum class ATVVBufferLossReason { none, overflow, cancelled, configurationFailed };

// An edge of the software voice key, and what became of it.
enum class ATVVKeyEdge { down, up };
enum class ATVVSoftwareKeyResult {
  unobserved,
  eventSubmitted,
  eventSubmitFailed,
  pendingDownRejected,
  pendingDownCancelled,
  hardwarePathUnobserved,
  sharedLatchNoEvent,
  sourcePrepareFailed,
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ATVVStreamOrigin> {
  using O = kestrune::ATVVStreamOrigin;
  static constexpr std::array entries{
      std::pair{O::unknown, std::string_view("unknown")},
      std::pair{O::implicitAudio, std::string_view("implicit_audio")},
      std::pair{O::hostRequested, std::string_view("host_requested")},
      std::pair{O::remoteInitiated, std::string_view("remote_initiated")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVStopReason> {
  using R = kestrune::ATVVStopReason;
  static constexpr std::array entries{
      std::pair{R::remoteStop, std::string_view("remote_stop")},
      std::pair{R::startRejected, std::string_view("start_rejected")},
      std::pair{R::sessionReset, std::string_view("session_reset")},
      std::pair{R::noStreamStart, std::string_view("no_stream_start")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVStartRejection> {
  using R = kestrune::ATVVStartRejection;
  static constexpr std::array entries{
      std::pair{R::none, std::string_view("none")},
      std::pair{R::protocolNotReady, std::string_view("protocol_not_ready")},
      std::pair{R::peerNotBonded, std::string_view("peer_not_bonded")},
      std::pair{R::cancelledOpen, std::string_view("cancelled_open")},
      std::pair{R::unsupportedAudio, std::string_view("unsupported_audio")},
      std::pair{R::macMicrophoneBusy, std::string_view("mac_microphone_busy")},
      std::pair{R::deviceContextUnavailable, std::string_view("device_context_unavailable")},
      std::pair{R::pendingStartBusy, std::string_view("pending_start_busy")},
      std::pair{R::anotherSessionActive, std::string_view("another_session_active")},
      std::pair{R::voiceKeyNotNeutralized, std::string_view("voice_key_not_neutralized")},
      std::pair{R::audioOutputUnavailable, std::string_view("audio_output_unavailable")},
      std::pair{R::voiceKeyPressFailed, std::string_view("voice_key_press_failed")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVBufferStage> {
  using S = kestrune::ATVVBufferStage;
  static constexpr std::array entries{
      std::pair{S::configuration, std::string_view("configuration")},
      std::pair{S::command, std::string_view("command")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVBufferLossReason> {
  using R = kestrune::ATVVBufferLossReason;
  static constexpr std::array entries{
      std::pair{R::none, std::string_view("none")},
      std::pair{R::overflow, std::string_view("overflow")},
      std::pair{R::cancelled, std::string_view("cancelled")},
      std::pair{R::configurationFailed, std::string_view("configuration_failed")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVKeyEdge> {
  using E = kestrune::ATVVKeyEdge;
  static constexpr std::array entries{
      std::pair{E::down, std::string_view("down")},
      std::pair{E::up, std::string_view("up")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVSoftwareKeyResult> {
  using R = kestrune::ATVVSoftwareKeyResult;
  static constexpr std::array entries{
      std::pair{R::unobserved, std::string_view("unobserved")},
      std::pair{R::eventSubmitted, std::string_view("event_submitted")},
      std::pair{R::eventSubmitFailed, std::string_view("event_submit_failed")},
      std::pair{R::pendingDownRejected, std::string_view("pending_down_rejected")},
      std::pair{R::pendingDownCancelled, std::string_view("pending_down_cancelled")},
      std::pair{R::hardwarePathUnobserved, std::string_view("hardware_path_unobserved")},
      std::pair{R::sharedLatchNoEvent, std::string_view("shared_latch_no_event")},
      std::pair{R::sourcePrepareFailed, std::string_view("source_prepare_failed")},
  };
};
