#pragma once

// The delivery record of one voice session's audio: how many batches and samples its source
// delivered, by which route the latest went, how many the virtual output refused, and readings
// of the output at the session's start and latest. The coordinator keeps one for the current
// session; the first-use diagnostics judge and report it. Plain values; any thread.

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

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceAudioDeliveryRoute> {
  using R = kestrune::VoiceAudioDeliveryRoute;
  static constexpr std::array entries{
      std::pair{R::none, std::string_view("none")},
      std::pair{R::virtualAudioDirect, std::string_view("virtual_audio_direct")},
      std::pair{R::virtualAudioViaFnTap, std::string_view("virtual_audio_via_fn_tap")},
  };
};
