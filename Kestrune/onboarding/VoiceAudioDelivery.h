#pragma once

// The delivery record of one voice session's audio: how many batches and samples its source
// delivered, by which route the latest went, how many the virtual output refused, and readings
// of the output at the session's start and latest. The coordinator keeps one for the current
// session; the first-use diagnostics judge and report it, through the verdict below. Plain
// values and pure functions; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"

namespace kestrune {

// Where a batch went: nowhere yet, straight to the virtual output, or through the voice-key tap
// session on its way to the output.
enum class VoiceAudioDeliveryRoute {
  none,
  virtualAudioDirect,
  virtualAudioViaFnTap,
};

// Starts as the record of no session: generation 0, source "none", nothing counted, both
// readings of an output with no device, engine or player.
struct VoiceAudioDeliveryDiagnostic {
  // Of the session, counting from 1; 0 or less before any session.
  std::int64_t generation = 0;
  // The raw value of the session's usage source.
  std::string source = "none";
  VoiceAudioDeliveryRoute route = VoiceAudioDeliveryRoute::none;
  bool sessionEnded = false;
  std::int64_t receivedBatches = 0;
  std::int64_t receivedSamples = 0;
  std::int64_t enqueueFailures = 0;
  VirtualAudioOutputDiagnosticSnapshot outputAtStart;
  // Refreshed at every delivered batch, every refused batch and the session's end.
  VirtualAudioOutputDiagnosticSnapshot outputAtObservation;
  VirtualAudioPlaybackCounters countersAtStart;

  friend bool operator==(const VoiceAudioDeliveryDiagnostic&,
                         const VoiceAudioDeliveryDiagnostic&) = default;
};

// Whether a session's voice reached the selected virtual output. The raw values are the tokens
// reports and log lines print.
enum class VoiceAudioDeliveryResult {
  // No session observed.
  unavailable,
  // Samples are arriving; the session has not ended.
  receiving,
  noSamples,
  // At the session's start no device was selected, or the engine or player was not running.
  outputNotReady,
  // At the session's start the output did not play to the selected device (or either device was
  // unknown).
  routeMismatch,
  // The output refused at least one batch.
  enqueueFailed,
  // Buffers of this session were cut off.
  playbackInterrupted,
  // Everything was scheduled and some is still playing.
  playbackPending,
  // Fewer samples were scheduled or played than were received.
  playbackIncomplete,
  deliveredToSelectedDevice,
};

namespace VoiceAudioDeliveryPolicy {

// Judged from the output's counters since the session's start, so that earlier sessions'
// playback does not count.
VoiceAudioDeliveryResult result(const VoiceAudioDeliveryDiagnostic& delivery);

}  // namespace VoiceAudioDeliveryPolicy

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceAudioDeliveryResult> {
  using R = kestrune::VoiceAudioDeliveryResult;
  static constexpr std::array entries{
      std::pair{R::unavailable, std::string_view("unavailable")},
      std::pair{R::receiving, std::string_view("receiving")},
      std::pair{R::noSamples, std::string_view("no_samples")},
      std::pair{R::outputNotReady, std::string_view("output_not_ready")},
      std::pair{R::routeMismatch, std::string_view("route_mismatch")},
      std::pair{R::enqueueFailed, std::string_view("enqueue_failed")},
      std::pair{R::playbackInterrupted, std::string_view("playback_interrupted")},
      std::pair{R::playbackPending, std::string_view("playback_pending")},
      std::pair{R::playbackIncomplete, std::string_view("playback_incomplete")},
      std::pair{R::deliveredToSelectedDevice, std::string_view("delivered_to_selected_device")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::VoiceAudioDeliveryRoute> {
  using R = kestrune::VoiceAudioDeliveryRoute;
  static constexpr std::array entries{
      std::pair{R::none, std::string_view("none")},
      std::pair{R::virtualAudioDirect, std::string_view("virtual_audio_direct")},
      std::pair{R::virtualAudioViaFnTap, std::string_view("virtual_audio_via_fn_tap")},
  };
};
