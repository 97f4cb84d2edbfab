// The coordinator pressing and letting go of the voice key on behalf of the voice-input tool: one
// latch of the voice sources that want it held, the tool's input method made current before a
// modifier key goes down, and the key itself posted as a flags change marked as the application's
// own, only while the process is trusted for accessibility.

#include <memory>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

namespace {

using VoiceKeyOwner = VoiceFunctionKeyLatch::Owner;

std::string_view voiceKeyOwnerName(VoiceKeyOwner owner) {
  switch (owner) {
    case VoiceKeyOwner::bluetooth:
      return "bluetooth";
    case VoiceKeyOwner::appleRemote:
      return "appleRemote";
    case VoiceKeyOwner::chromecast:
      return "chromecast";
    case VoiceKeyOwner::mobile:
      return "mobile";
  }
  return "unknown";
}

}  // namespace

bool VoiceRoad::updateVoiceKeyState(bool streaming, bool forceSoftware, VoiceKeyOwner owner,
                                    std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) {
  VoiceKeySessionState& voiceKey = *voiceKey_;
  std::shared_ptr<ATVVAudioDiagnostics> diagnostic = audioDiagnostic || streaming
                                                         ? std::move(audioDiagnostic)
                                                         : voiceKey.heldSoftwareVoiceKeyDiagnostic;
  const VoiceKeyMode configured = voiceSettings().voiceKeyMode.get();
  const VoiceKeyMode mode =
      streaming
          ? configured
          : voiceKey.heldVoiceKeyMode.value_or(voiceKey.pendingVoiceKeyMode.value_or(configured));
  const std::string modeText(lumaro::toRaw(mode));
  const ATVVKeyEdge edge = streaming ? ATVVKeyEdge::down : ATVVKeyEdge::up;
  const auto report = [&](ATVVSoftwareKeyResult result) {
    if (diagnostic) {
      diagnostic->softwareKey(edge, modeText, result);
    }
  };
  const bool modifier = mode != VoiceKeyMode::function;

  // In Fn mode the remote's own key is mapped to Fn and makes both edges itself.
  if (!forceSoftware && !modifier) {
    report(ATVVSoftwareKeyResult::hardwarePathUnobserved);
    return true;
  }
  if (streaming && voiceKey.pendingVoiceKeyMode) {
    report(ATVVSoftwareKeyResult::pendingDownRejected);
    lumaro::writeLog("VOICE KEY start_rejected reason=pending_down owner=" +
                     std::string(voiceKeyOwnerName(owner)));
    return false;
  }
  if (!voiceKey.voiceKeyLatch.transition(streaming, owner)) {
    report(ATVVSoftwareKeyResult::sharedLatchNoEvent);
    return true;
  }
  const auto undoLatchChange = [&] {
    if (streaming) {
      voiceKey.voiceKeyLatch.owners.erase(owner);
    } else {
      voiceKey.voiceKeyLatch.owners.insert(owner);
    }
  };
  const auto abandonPendingPress = [&](std::string_view reason) {
    voiceKey.pendingVoiceKeyMode.reset();
    if (owner == VoiceKeyOwner::bluetooth) {
      preroll_->cancel(VoicePreroll::Road::voiceKey, reason);
    }
  };

  if (!streaming && modifier && !voiceKey.heldVoiceKeyMode && voiceKey.pendingVoiceKeyMode) {
    // The key never went down: nothing to let go of.
    report(ATVVSoftwareKeyResult::pendingDownCancelled);
    abandonPendingPress("pending_down_cancelled");
    finishExplicitVoiceInputSourceSession();
    writes_.isVoiceTriggerEnabled = true;
    lumaro::writeLog("VOICE KEY mode=" + modeText + " pending_down_cancelled");
    return true;
  }
  if (streaming && modifier) {
    voiceKey.pendingVoiceKeyMode = mode;
    if (owner == VoiceKeyOwner::bluetooth) {
      // The remote's audio waits for the key-down in the command pre-roll.
      preroll_->arm(VoicePreroll::Road::voiceKey, {}, diagnostic);
    }
    if (!preferredInputSourceMonitor().beginVoiceSession()) {
      report(ATVVSoftwareKeyResult::sourcePrepareFailed);
      abandonPendingPress("source_prepare_failed");
      undoLatchChange();
      lumaro::writeLog("VOICE INPUT source_prepare_failed mode=" + modeText);
      return false;
    }
  }

  const bool posted = dependencies_.platform.accessibility.isProcessTrusted() &&
                      postModifierKeyState(dependencies_.platform.inputEvents, keyCode(mode),
                                           streaming, streaming ? pressedFlags(mode).rawValue : 0);
  if (!posted) {
    report(ATVVSoftwareKeyResult::eventSubmitFailed);
    if (streaming && modifier) {
      abandonPendingPress("event_submit_failed");
      finishExplicitVoiceInputSourceSession();
    }
    undoLatchChange();
    lumaro::writeLog("VOICE KEY " + modeText + (streaming ? " DOWN failed" : " UP failed"));
    return false;
  }

  report(ATVVSoftwareKeyResult::eventSubmitted);
  voiceKey.heldSoftwareVoiceKeyDiagnostic = streaming ? diagnostic : nullptr;
  if (streaming) {
    voiceKey.pendingVoiceKeyMode.reset();
    voiceKey.heldVoiceKeyMode = mode;
  } else {
    if (modifier) {
      finishExplicitVoiceInputSourceSession();
    }
    voiceKey.heldVoiceKeyMode.reset();
  }
  writes_.isVoiceTriggerEnabled = !streaming;
  writes_.voiceShortcutStatus = LocalizedMessage{
      "voice_button.status." + modeText + (streaming ? "_pressed" : "_released"), {}};
  lumaro::writeLog("VOICE KEY mode=" + modeText + " edge=" + (streaming ? "down" : "up") +
                   " result=event_submitted target_response=unknown");
  return true;
}

void VoiceRoad::forceHardwareVoiceKeyRelease(
    VoiceKeyMode mode, std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) {
  if (mode != VoiceKeyMode::function) {
    return;
  }
  const std::string modeText(lumaro::toRaw(mode));
  // A post the system reports failed counts as not submitted, as one that could not be made.
  const bool posted =
      dependencies_.platform.accessibility.isProcessTrusted() &&
      postModifierKeyState(dependencies_.platform.inputEvents, keyCode(mode), false, 0);
  if (audioDiagnostic) {
    audioDiagnostic->softwareKey(
        ATVVKeyEdge::up, modeText,
        posted ? ATVVSoftwareKeyResult::eventSubmitted : ATVVSoftwareKeyResult::eventSubmitFailed);
  }
  lumaro::writeLog(
      "VOICE KEY mode=" + modeText +
      (posted
           ? " edge=up result=event_submitted reason=remote_timeout_commit target_response=unknown"
           : " edge=up failed reason=remote_timeout_commit"));
}

}  // namespace kestrune
