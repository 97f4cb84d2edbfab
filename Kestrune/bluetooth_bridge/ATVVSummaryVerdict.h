#pragma once

// What the summary of a stopped voice stream concludes: whether the output is still playing the
// stream's audio (the summary then waits), how the stream completed and what was observed of its
// audio, with the output's counts those verdicts rest on. Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnosticsStates.h"

namespace kestrune {

enum class ATVVStreamCompletion {
  // The stream never started.
  noSession,
  // Stopped other than by the remote, or something failed on the way.
  forced,
  // Every decoded sample was played where it was meant to be.
  normal,
  unknown,
};

enum class ATVVObservedResult {
  noPcm,
  localDeliveryFailed,
  receivedAudioPlaybackObserved,
  outputUnknown,
};

// What the verdict reads of a stopped stream's diagnostics and of the output now.
struct ATVVSummaryFacts {
  // The output's delivery state for the stream; none without a reader or a reading.
  std::optional<ATVVAudioDiagnostics::Playback> playback;
  VirtualAudioPlaybackCounters countersAtStart;
  bool started = false;
  ATVVStopReason stopReason = ATVVStopReason::remoteStop;
  lumaro::Duration sinceStop{};
  std::int64_t decodedSamples = 0;
  std::int64_t routedSamples = 0;
  std::int64_t droppedSamples = 0;
  std::int64_t enqueueFailures = 0;
  ATVVStartRejection startRejection = ATVVStartRejection::none;
  ATVVSoftwareKeyResult softwareUpResult = ATVVSoftwareKeyResult::unobserved;
};

// A stream the remote stopped whose audio the output still plays: ask again later.
struct ATVVSummaryAwaitPlayback {
  friend bool operator==(const ATVVSummaryAwaitPlayback&,
                         const ATVVSummaryAwaitPlayback&) = default;
};

struct ATVVSummaryVerdict {
  ATVVStreamCompletion completion = ATVVStreamCompletion::unknown;
  ATVVObservedResult observedResult = ATVVObservedResult::outputUnknown;
  // The output's samples since the stream's delivery began, never below 0; all 0 without a
  // playback reading.
  std::int64_t scheduled = 0;
  std::int64_t played = 0;
  std::int64_t interrupted = 0;
  std::int64_t pending = 0;
  // The output's delivery generation belongs to this stream alone (false without a reading).
  bool isolated = false;
  // Decoded samples neither dropped nor scheduled; below 0 when more was scheduled.
  std::int64_t unaccounted = 0;

  friend bool operator==(const ATVVSummaryVerdict&, const ATVVSummaryVerdict&) = default;
};

using ATVVSummaryJudgement = std::variant<ATVVSummaryAwaitPlayback, ATVVSummaryVerdict>;

// The output has until 10 s after the stop to play out a stream the remote stopped.
ATVVSummaryJudgement judgeATVVStream(const ATVVSummaryFacts& facts);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ATVVStreamCompletion> {
  using C = kestrune::ATVVStreamCompletion;
  static constexpr std::array entries{
      std::pair{C::noSession, std::string_view("no_session")},
      std::pair{C::forced, std::string_view("forced")},
      std::pair{C::normal, std::string_view("normal")},
      std::pair{C::unknown, std::string_view("unknown")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVObservedResult> {
  using R = kestrune::ATVVObservedResult;
  static constexpr std::array entries{
      std::pair{R::noPcm, std::string_view("no_pcm")},
      std::pair{R::localDeliveryFailed, std::string_view("local_delivery_failed")},
      std::pair{R::receivedAudioPlaybackObserved,
                std::string_view("received_audio_playback_observed")},
      std::pair{R::outputUnknown, std::string_view("output_unknown")},
  };
};
