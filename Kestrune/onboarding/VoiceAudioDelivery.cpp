#include "Kestrune/onboarding/VoiceAudioDelivery.h"

namespace kestrune {

VoiceAudioDeliveryResult VoiceAudioDeliveryPolicy::result(
    const VoiceAudioDeliveryDiagnostic& delivery) {
  using R = VoiceAudioDeliveryResult;
  if (delivery.generation <= 0) {
    return R::unavailable;
  }
  const std::int64_t received = delivery.receivedSamples;
  if (received <= 0) {
    return delivery.sessionEnded ? R::noSamples : R::receiving;
  }
  const VirtualAudioOutputDiagnosticSnapshot& atStart = delivery.outputAtStart;
  if (atStart.selectedDeviceKind == VirtualAudioDeviceDiagnosticKind::unavailable ||
      !atStart.engineRunning || !atStart.playerPlaying) {
    return R::outputNotReady;
  }
  if (atStart.boundToSelectedDevice != true) {
    return R::routeMismatch;
  }
  if (delivery.enqueueFailures != 0) {
    return R::enqueueFailed;
  }
  const VirtualAudioPlaybackCounters& now = delivery.outputAtObservation.counters;
  const VirtualAudioPlaybackCounters& before = delivery.countersAtStart;
  if (now.interruptedSamples - before.interruptedSamples > 0) {
    return R::playbackInterrupted;
  }
  if (!delivery.sessionEnded) {
    return R::receiving;
  }
  if (now.scheduledSamples - before.scheduledSamples < received) {
    return R::playbackIncomplete;
  }
  if (delivery.outputAtObservation.pendingSamples != 0) {
    return R::playbackPending;
  }
  return now.playedSamples - before.playedSamples >= received ? R::deliveredToSelectedDevice
                                                              : R::playbackIncomplete;
}

}  // namespace kestrune
