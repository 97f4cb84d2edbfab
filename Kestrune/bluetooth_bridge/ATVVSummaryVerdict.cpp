#include "Kestrune/bluetooth_bridge/ATVVSummaryVerdict.h"

#include <algorithm>
#include <chrono>

namespace kestrune {

namespace {

constexpr lumaro::Duration kVerdictPlaybackWaitLimit = std::chrono::seconds(10);

}  // namespace

ATVVSummaryJudgement judgeATVVStream(const ATVVSummaryFacts& facts) {
  ATVVSummaryVerdict verdict;
  const auto& p = facts.playback;
  if (p) {
    const auto& counters = p->output.counters;
    const auto& base = facts.countersAtStart;
    verdict.scheduled =
        std::max<std::int64_t>(0, counters.scheduledSamples - base.scheduledSamples);
    verdict.played = std::max<std::int64_t>(0, counters.playedSamples - base.playedSamples);
    verdict.interrupted =
        std::max<std::int64_t>(0, counters.interruptedSamples - base.interruptedSamples);
    verdict.pending = p->output.pendingSamples;
    verdict.isolated = p->sessionIsolated;
  }
  verdict.unaccounted = facts.decodedSamples - facts.droppedSamples - verdict.scheduled;
  const bool failure = (p && verdict.interrupted > 0) || facts.enqueueFailures > 0 ||
                       facts.droppedSamples > 0 ||
                       facts.startRejection != ATVVStartRejection::none ||
                       facts.softwareUpResult == ATVVSoftwareKeyResult::eventSubmitFailed;
  const bool observed = p && verdict.isolated && facts.decodedSamples >= 1 &&
                        p->output.boundToSelectedDevice == true &&
                        facts.routedSamples == facts.decodedSamples &&
                        verdict.scheduled == facts.decodedSamples &&
                        verdict.played == facts.decodedSamples && verdict.pending == 0 && !failure;
  const bool remoteStop = facts.stopReason == ATVVStopReason::remoteStop;
  if (!facts.started) {
    verdict.completion = ATVVStreamCompletion::noSession;
  } else {
    // A stream the remote stopped, whose audio is its own and delivered without failure, waits
    // while the output has some of it still to play.
    const bool stillPlaying =
        verdict.pending > 0 || verdict.unaccounted > 0 || verdict.played < verdict.scheduled;
    if (remoteStop && p && verdict.isolated && !failure && !observed && stillPlaying &&
        facts.sinceStop < kVerdictPlaybackWaitLimit) {
      return ATVVSummaryAwaitPlayback{};
    }
    verdict.completion = !remoteStop || failure ? ATVVStreamCompletion::forced
                         : observed             ? ATVVStreamCompletion::normal
                                                : ATVVStreamCompletion::unknown;
  }
  verdict.observedResult = facts.decodedSamples == 0 ? ATVVObservedResult::noPcm
                           : failure                 ? ATVVObservedResult::localDeliveryFailed
                           : observed ? ATVVObservedResult::receivedAudioPlaybackObserved
                                      : ATVVObservedResult::outputUnknown;
  return verdict;
}

}  // namespace kestrune
