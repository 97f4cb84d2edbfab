#include "Kestrune/model/voice_road/VoicePreroll.h"

#include <string>
#include <utility>

#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"

namespace kestrune {

VoicePreroll::VoicePreroll()
    : waits_{Wait(kOutputWaitSamples), Wait(kOutputWaitSamples), Wait(kOutputWaitSamples),
             Wait(kVoiceKeyWaitSamples)} {}

void VoicePreroll::arm(Road road, Waiter waiter,
                       std::shared_ptr<ATVVAudioDiagnostics> diagnostics) {
  Wait& armed = wait(road);
  armed.waiter = std::move(waiter);
  armed.audio.arm();
  armed.diagnostics = std::move(diagnostics);
  armed.stop.reset();
}

bool VoicePreroll::waits(Road road) const {
  return wait(road).waiter.has_value();
}

bool VoicePreroll::waitsFor(Road road, const Waiter& waiter) const {
  return wait(road).waiter == waiter;
}

bool VoicePreroll::hold(Road road, std::span<const std::int16_t> samples) {
  Wait& held = wait(road);
  return held.waiter && held.audio.appendIfWaiting(samples);
}

const std::vector<std::int16_t>& VoicePreroll::heldSamples(Road road) const {
  return wait(road).audio.samples;
}

std::size_t VoicePreroll::heldSampleCount(Road road) const {
  return wait(road).audio.samples.size();
}

void VoicePreroll::requestStop(Road road, Stop stop) {
  Wait& stopped = wait(road);
  if (stopped.waiter) {
    stopped.stop = std::move(stop);
  }
}

VoicePreroll::Settled VoicePreroll::settle(Road road) {
  Wait& settled = wait(road);
  Settled result{.samples = {}, .stop = std::exchange(settled.stop, std::nullopt)};
  if (settled.audio.isWaiting) {
    result.samples = settled.audio.takeSamples();
  }
  settled.audio.disarm();
  settled.waiter.reset();
  settled.diagnostics.reset();
  return result;
}

void VoicePreroll::cancel(Road road, std::string_view cause) {
  Wait& cancelled = wait(road);
  if (cancelled.diagnostics) {
    cancelled.diagnostics->bufferLost(
        static_cast<std::int64_t>(cancelled.audio.samples.size()),
        road == Road::voiceKey ? ATVVBufferStage::command : ATVVBufferStage::configuration,
        ATVVBufferLossReason::cancelled, std::string(cause));
  }
  cancelled.audio.disarm();
  cancelled.waiter.reset();
  cancelled.diagnostics.reset();
  cancelled.stop.reset();
}

}  // namespace kestrune
