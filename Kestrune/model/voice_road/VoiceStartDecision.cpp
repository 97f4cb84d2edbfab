#include "Kestrune/model/voice_road/VoiceStartDecision.h"

namespace kestrune {

namespace {

using Action = VoiceStartDuplicate::Action;
using Reason = VoiceStartRefusalReason;

// Each check an accepted start makes once it acted, refused in the plan's order.
std::optional<Reason> failedCheck(const VoiceStartInputs& inputs, const VoiceStartPlan& plan) {
  if (plan.checksVoiceKeyNeutralized && inputs.voiceKeyNeutralized == false) {
    return Reason::voiceKeyNotNeutralized;
  }
  if (plan.confirmsOutput && inputs.outputConfirmed == false) {
    return Reason::audioOutputUnavailable;
  }
  if (plan.pressesVoiceKey && inputs.voiceKeyPressed == false) {
    return Reason::voiceKeyPressFailed;
  }
  return std::nullopt;
}

VoiceStartDecision accept(const VoiceStartInputs& inputs, const VoiceStartPlan& plan) {
  if (const std::optional<Reason> reason = failedCheck(inputs, plan)) {
    return VoiceStartRefusal{*reason, plan.preparation};
  }
  return VoiceStartAcceptance{plan};
}

VoiceStartDecision decideBluetoothStart(const VoiceStartInputs& inputs) {
  if (inputs.macMicrophoneBusy) {
    return VoiceStartRefusal{Reason::macMicrophoneBusy, {}};
  }
  if (!inputs.deviceKnown) {
    return VoiceStartRefusal{Reason::deviceContextUnavailable, {}};
  }
  if (inputs.otherDeviceStartPending) {
    return VoiceStartRefusal{Reason::pendingStartBusy, {}};
  }
  // From here on the device's audio waits while the output is not ready, even for a duplicate
  // or a refused start; the device's stop or another device's stop clears the wait.
  VoiceStartPreparation preparation{.armsOutputWait = !inputs.outputReady && !inputs.startPending};
  if (inputs.sameDeviceActive) {
    // An armed wait would otherwise wait for a configuration nobody asked for, and the
    // stream's stop would be deferred behind it for good.
    return VoiceStartDuplicate{
        preparation.armsOutputWait ? Action::settleArmedWait : Action::ignore, preparation};
  }
  preparation.releasesStaleVoiceKey = inputs.voiceKeyHeld;
  preparation.activatesRemoteProfile = true;
  if (inputs.otherDeviceActive) {
    return VoiceStartRefusal{Reason::anotherSessionActive, preparation};
  }
  return accept(inputs, {
                            .preparation = preparation,
                            .reappliesHIDSettings = !inputs.hardwareVoiceKey,
                            .checksVoiceKeyNeutralized = true,
                            .confirmsOutput = inputs.outputReady,
                            .waitsForOutput = !inputs.outputReady,
                            .prerollSamples = inputs.outputReady ? 0 : kVoiceStartPrerollSamples,
                            .pressesVoiceKey = true,
                        });
}

VoiceStartDecision decideChromecastStart(const VoiceStartInputs& inputs) {
  if (inputs.macMicrophoneBusy) {
    return VoiceStartRefusal{Reason::macMicrophoneBusy, {}};
  }
  if (!inputs.chromecastEnabled) {
    return VoiceStartRefusal{Reason::chromecastDisabled, {}};
  }
  // A press again while the last stop still drains continues that session.
  if (inputs.chromecastStopping) {
    return VoiceStartDuplicate{Action::resumeStoppingSession, {}};
  }
  if (inputs.chromecastActive) {
    return VoiceStartDuplicate{Action::ignore, {}};
  }
  VoiceStartPreparation preparation{.reconcilesClosedDisplayInput = true};
  if (!inputs.outputReady && inputs.startPending) {
    return VoiceStartDuplicate{Action::ignore, preparation};
  }
  preparation.armsOutputWait = !inputs.outputReady;
  return accept(inputs, {
                            .preparation = preparation,
                            .confirmsOutput = inputs.outputReady,
                            .waitsForOutput = !inputs.outputReady,
                            .prerollSamples = inputs.outputReady ? 0 : kVoiceStartPrerollSamples,
                            .pressesVoiceKey = true,
                            .forcesSoftwareVoiceKey = true,
                        });
}

VoiceStartDecision decideCompanionStart(const VoiceStartInputs& inputs) {
  const bool macMicrophone = inputs.source == VoiceStartSource::macMicrophone;
  if (!macMicrophone && inputs.macMicrophoneBusy) {
    return VoiceStartRefusal{Reason::macMicrophoneBusy, {}};
  }
  if (inputs.companionVoiceActive) {
    if (inputs.requested && inputs.sameSourceStopping && !inputs.restartPending) {
      return VoiceStartDuplicate{Action::restartAfterStop, {}};
    }
    return VoiceStartRefusal{Reason::busy, {}};
  }
  const bool waits = inputs.requested && !inputs.outputReady;
  return accept(inputs, {
                            .preparation = {.armsOutputWait = waits},
                            .waitsForOutput = waits,
                            .prerollSamples = waits ? kVoiceStartPrerollSamples : 0,
                            // The Mac microphone presses no key: the user holds the physical
                            // one, which the tool sees.
                            .pressesVoiceKey = !macMicrophone,
                            .forcesSoftwareVoiceKey = !macMicrophone,
                        });
}

}  // namespace

std::string_view logToken(VoiceStartRefusalReason reason) {
  switch (reason) {
    case Reason::macMicrophoneBusy:
      return "mac_microphone_busy";
    case Reason::chromecastDisabled:
      return "chromecast_disabled";
    case Reason::deviceContextUnavailable:
      return "device_context_unavailable";
    case Reason::pendingStartBusy:
      return "pending_start_busy";
    case Reason::anotherSessionActive:
      return "another_session_active";
    case Reason::busy:
      return "busy";
    case Reason::voiceKeyNotNeutralized:
      return "voice_key_not_neutralized";
    case Reason::audioOutputUnavailable:
      return "audio_output_unavailable";
    case Reason::voiceKeyPressFailed:
      return "voice_key_press_failed";
  }
  return "unknown";
}

VoiceStartDecision decideVoiceStart(const VoiceStartInputs& inputs) {
  switch (inputs.source) {
    case VoiceStartSource::bluetooth:
      return decideBluetoothStart(inputs);
    case VoiceStartSource::chromecast:
      return decideChromecastStart(inputs);
    case VoiceStartSource::companion:
    case VoiceStartSource::macMicrophone:
      return decideCompanionStart(inputs);
  }
  return VoiceStartRefusal{Reason::busy, {}};
}

const VoiceStartRefusal* refusalOf(const VoiceStartDecision& decision) {
  return std::get_if<VoiceStartRefusal>(&decision);
}

const VoiceStartPreparation& preparationOf(const VoiceStartDecision& decision) {
  return std::visit(
      [](const auto& answer) -> const VoiceStartPreparation& {
        if constexpr (requires { answer.preparation; }) {
          return answer.preparation;
        } else {
          return answer.plan.preparation;
        }
      },
      decision);
}

}  // namespace kestrune
