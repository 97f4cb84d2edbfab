#include "Kestrune/model/MobileVoiceLifecycleState.h"

namespace kestrune {

std::string_view logToken(std::optional<MobileVoiceSource> source) {
  return source ? lumaro::toRaw(*source) : std::string_view("none");
}

MobileVoiceStopDisposition MobileVoiceLifecycleState::beginStop(MobileVoiceSource source) {
  if (activeSource != source) {
    return MobileVoiceStopDisposition::NotActive{};
  }
  if (stoppingSource == source) {
    const bool cancelledRestart = pendingRestartSource == source;
    if (cancelledRestart) {
      pendingRestartSource.reset();
    }
    return MobileVoiceStopDisposition::AlreadyStopping{cancelledRestart};
  }
  stoppingSource = source;
  ++stopGeneration;  // unsigned: wraps around
  return MobileVoiceStopDisposition::Begin{stopGeneration};
}

MobileVoiceStopCompletion MobileVoiceLifecycleState::completeStop(MobileVoiceSource source,
                                                                  std::uint64_t generation) {
  if (generation != stopGeneration || activeSource != source || stoppingSource != source) {
    return MobileVoiceStopCompletion::Stale{};
  }
  activeSource.reset();
  stoppingSource.reset();
  if (pendingRestartSource == source) {
    pendingRestartSource.reset();
    return MobileVoiceStopCompletion::Restart{source};
  }
  // A pending restart of another source stays.
  return MobileVoiceStopCompletion::Finished{};
}

std::int64_t mobileVoiceSessionFailureCount(std::int64_t enqueueFailures,
                                            std::int64_t sourceMismatches, bool drainForced,
                                            bool restarting) {
  return enqueueFailures + sourceMismatches + (drainForced && !restarting ? 1 : 0);
}

}  // namespace kestrune
