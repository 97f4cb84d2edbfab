// The verdict of a stopped voice stream's summary as a table: from the stream's counts, its stop
// and the output's playback reading to waiting for the output, or to the completion and observed
// result with the output's counts. The stream goldens show the verdict in the summary line.

#include "Kestrune/bluetooth_bridge/ATVVSummaryVerdict.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Completion = ATVVStreamCompletion;
using Observed = ATVVObservedResult;

constexpr std::int64_t kVerdictBaseSamples = 4800;
constexpr std::int64_t kVerdictDecoded = 960;

// A stream the remote stopped a second ago: 960 samples decoded and routed, the output (bound,
// its generation this stream's alone) has scheduled and played them all since the stream began.
ATVVSummaryFacts playedOut() {
  ATVVSummaryFacts facts;
  facts.countersAtStart = {.scheduledSamples = kVerdictBaseSamples,
                           .playedSamples = kVerdictBaseSamples,
                           .interruptedSamples = 100};
  ATVVAudioDiagnostics::Playback playback;
  playback.output.boundToSelectedDevice = true;
  playback.output.counters = {.scheduledSamples = kVerdictBaseSamples + kVerdictDecoded,
                              .playedSamples = kVerdictBaseSamples + kVerdictDecoded,
                              .interruptedSamples = 100};
  playback.sessionIsolated = true;
  facts.playback = playback;
  facts.started = true;
  facts.sinceStop = 1s;
  facts.decodedSamples = kVerdictDecoded;
  facts.routedSamples = kVerdictDecoded;
  return facts;
}

template <class Change>
ATVVSummaryFacts with(ATVVSummaryFacts facts, Change change) {
  change(facts);
  return facts;
}

// The output still holds `pending` of the stream's samples.
ATVVSummaryFacts stillPlaying(std::int64_t pending, lumaro::Duration sinceStop = 1s) {
  return with(playedOut(), [&](ATVVSummaryFacts& f) {
    f.playback->output.counters.playedSamples -= pending;
    f.playback->output.pendingSamples = pending;
    f.sinceStop = sinceStop;
  });
}

ATVVSummaryVerdict verdict(Completion completion, Observed observed,
                           ATVVSummaryVerdict counts = {.scheduled = kVerdictDecoded,
                                                        .played = kVerdictDecoded,
                                                        .isolated = true}) {
  counts.completion = completion;
  counts.observedResult = observed;
  return counts;
}

std::string judgementText(const ATVVSummaryJudgement& judgement) {
  const auto* concluded = std::get_if<ATVVSummaryVerdict>(&judgement);
  if (!concluded) {
    return "await playback";
  }
  return std::string(lumaro::toRaw(concluded->completion)) + " " +
         std::string(lumaro::toRaw(concluded->observedResult)) +
         " scheduled=" + std::to_string(concluded->scheduled) +
         " played=" + std::to_string(concluded->played) +
         " interrupted=" + std::to_string(concluded->interrupted) +
         " pending=" + std::to_string(concluded->pending) +
         " isolated=" + std::to_string(concluded->isolated) +
         " unaccounted=" + std::to_string(concluded->unaccounted);
}

struct VerdictRow {
  const char* name;
  ATVVSummaryFacts facts;
  ATVVSummaryJudgement expected;
};

TEST(ATVVSummaryVerdictTest, AStoppedStreamWaitsForTheOutputOrConcludes) {
  const ATVVSummaryAwaitPlayback await;
  const ATVVSummaryVerdict heldBack = {.scheduled = kVerdictDecoded,
                                       .played = kVerdictDecoded - 240,
                                       .pending = 240,
                                       .isolated = true};
  const VerdictRow rows[] = {
      {"played out", playedOut(),
       verdict(Completion::normal, Observed::receivedAudioPlaybackObserved)},
      // The output has until 10 s after the stop.
      {"samples pending", stillPlaying(240), await},
      {"samples pending just before 10 s", stillPlaying(240, 9999ms), await},
      {"samples pending at 10 s", stillPlaying(240, 10s),
       verdict(Completion::unknown, Observed::outputUnknown, heldBack)},
      {"samples not yet scheduled",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.playback->output.counters.scheduledSamples -= 240;
              f.playback->output.counters.playedSamples -= 240;
            }),
       await},
      {"played behind scheduled, nothing pending",
       with(playedOut(),
            [](ATVVSummaryFacts& f) { f.playback->output.counters.playedSamples -= 60; }),
       await},
      {"shared generation: no wait",
       with(stillPlaying(240), [](ATVVSummaryFacts& f) { f.playback->sessionIsolated = false; }),
       verdict(Completion::unknown, Observed::outputUnknown,
               {.scheduled = kVerdictDecoded, .played = kVerdictDecoded - 240, .pending = 240})},
      {"no playback reading", with(playedOut(), [](ATVVSummaryFacts& f) { f.playback.reset(); }),
       verdict(Completion::unknown, Observed::outputUnknown, {.unaccounted = kVerdictDecoded})},
      {"output counters behind the start count as none",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.playback->output.counters = {};
              f.sinceStop = 10s;
            }),
       verdict(Completion::unknown, Observed::outputUnknown,
               {.isolated = true, .unaccounted = kVerdictDecoded})},
      {"output bound elsewhere",
       with(playedOut(),
            [](ATVVSummaryFacts& f) { f.playback->output.boundToSelectedDevice = false; }),
       verdict(Completion::unknown, Observed::outputUnknown)},
      {"output binding unknown",
       with(playedOut(),
            [](ATVVSummaryFacts& f) { f.playback->output.boundToSelectedDevice.reset(); }),
       verdict(Completion::unknown, Observed::outputUnknown)},
      {"not every sample routed",
       with(playedOut(), [](ATVVSummaryFacts& f) { f.routedSamples -= 240; }),
       verdict(Completion::unknown, Observed::outputUnknown)},
      {"software voice key released",
       with(
           playedOut(),
           [](ATVVSummaryFacts& f) { f.softwareUpResult = ATVVSoftwareKeyResult::eventSubmitted; }),
       verdict(Completion::normal, Observed::receivedAudioPlaybackObserved)},
      // Stopped other than by the remote: no wait, forced, whatever was played.
      {"session reset, played out",
       with(playedOut(), [](ATVVSummaryFacts& f) { f.stopReason = ATVVStopReason::sessionReset; }),
       verdict(Completion::forced, Observed::receivedAudioPlaybackObserved)},
      {"start rejected, samples pending",
       with(stillPlaying(240),
            [](ATVVSummaryFacts& f) { f.stopReason = ATVVStopReason::startRejected; }),
       verdict(Completion::forced, Observed::outputUnknown, heldBack)},
      // A failure on the way: no wait, forced, delivery failed.
      {"samples interrupted",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.playback->output.counters.playedSamples -= 240;
              f.playback->output.counters.interruptedSamples += 240;
            }),
       verdict(Completion::forced, Observed::localDeliveryFailed,
               {.scheduled = kVerdictDecoded,
                .played = kVerdictDecoded - 240,
                .interrupted = 240,
                .isolated = true})},
      {"an enqueue failure, samples pending",
       with(stillPlaying(240), [](ATVVSummaryFacts& f) { f.enqueueFailures = 1; }),
       verdict(Completion::forced, Observed::localDeliveryFailed, heldBack)},
      {"samples dropped", with(playedOut(), [](ATVVSummaryFacts& f) { f.droppedSamples = 240; }),
       verdict(Completion::forced, Observed::localDeliveryFailed,
               {.scheduled = kVerdictDecoded,
                .played = kVerdictDecoded,
                .isolated = true,
                .unaccounted = -240})},
      {"start refused",
       with(playedOut(),
            [](ATVVSummaryFacts& f) { f.startRejection = ATVVStartRejection::peerNotBonded; }),
       verdict(Completion::forced, Observed::localDeliveryFailed)},
      {"software voice key release failed",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.softwareUpResult = ATVVSoftwareKeyResult::eventSubmitFailed;
            }),
       verdict(Completion::forced, Observed::localDeliveryFailed)},
      // Nothing decoded.
      {"nothing decoded",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.decodedSamples = 0;
              f.routedSamples = 0;
              f.playback->output.counters = f.countersAtStart;
            }),
       verdict(Completion::unknown, Observed::noPcm, {.isolated = true})},
      {"nothing decoded, an enqueue failure",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.decodedSamples = 0;
              f.routedSamples = 0;
              f.enqueueFailures = 1;
              f.playback->output.counters = f.countersAtStart;
            }),
       verdict(Completion::forced, Observed::noPcm, {.isolated = true})},
      // Never started: concluded at once.
      {"never started, samples pending",
       with(stillPlaying(240), [](ATVVSummaryFacts& f) { f.started = false; }),
       verdict(Completion::noSession, Observed::outputUnknown, heldBack)},
      {"never started, played out",
       with(playedOut(), [](ATVVSummaryFacts& f) { f.started = false; }),
       verdict(Completion::noSession, Observed::receivedAudioPlaybackObserved)},
      {"never started, nothing decoded",
       with(playedOut(),
            [](ATVVSummaryFacts& f) {
              f.started = false;
              f.stopReason = ATVVStopReason::noStreamStart;
              f.decodedSamples = 0;
              f.routedSamples = 0;
              f.playback.reset();
            }),
       verdict(Completion::noSession, Observed::noPcm, {})},
  };
  for (const VerdictRow& row : rows) {
    SCOPED_TRACE(row.name);
    const ATVVSummaryJudgement judged = judgeATVVStream(row.facts);
    EXPECT_EQ(judged, row.expected)
        << judgementText(judged) << " instead of " << judgementText(row.expected);
  }
}

}  // namespace
}  // namespace kestrune
