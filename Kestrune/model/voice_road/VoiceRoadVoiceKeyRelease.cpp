// The coordinator letting go of the voice key it holds down in software for a voice session, or
// cancelling a press that was still waiting to be sent, and dropping the command audio held
// back for it.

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
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

void VoiceRoad::finishExplicitVoiceInputSourceSession() {
  PreferredInputSourceMonitor& monitor = preferredInputSourceMonitor();
  monitor.setExplicitVoiceSessionActivationPending(false);
  monitor.finishManagedInputSourceSession("voice_session_end",
                                          ManagedInputSourceSession::Owner::explicitVoice);
}

bool VoiceRoad::releaseVoiceKeyIfNeeded(std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) {
  VoiceKeySessionState& voiceKey = *voiceKey_;
  const std::shared_ptr<ATVVAudioDiagnostics> diagnostic =
      audioDiagnostic ? std::move(audioDiagnostic) : voiceKey.heldSoftwareVoiceKeyDiagnostic;

  if (voiceKey.voiceKeyLatch.owners.empty()) {
    voiceKey.heldVoiceKeyMode.reset();
    voiceKey.pendingVoiceKeyMode.reset();
    preroll_->cancel(VoicePreroll::Road::voiceKey, "no_held_key");
    voiceKey.heldSoftwareVoiceKeyDiagnostic.reset();
    return true;
  }
  if (!voiceKey.heldVoiceKeyMode) {
    if (!voiceKey.pendingVoiceKeyMode) {
      return false;
    }
    voiceKey.voiceKeyLatch.owners.clear();
    voiceKey.pendingVoiceKeyMode.reset();
    preroll_->cancel(VoicePreroll::Road::voiceKey, "forced_release");
    finishExplicitVoiceInputSourceSession();
    writes_.isVoiceTriggerEnabled = true;
    if (diagnostic) {
      diagnostic->softwareKey(ATVVKeyEdge::up, "unknown",
                              ATVVSoftwareKeyResult::pendingDownCancelled);
    }
    voiceKey.heldSoftwareVoiceKeyDiagnostic.reset();
    lumaro::writeLog("VOICE KEY pending_down_cancelled reason=forced_release");
    return true;
  }

  const VoiceKeyMode mode = *voiceKey.heldVoiceKeyMode;
  const std::string modeText(lumaro::toRaw(mode));
  lumaro::platform::InputSession& events = dependencies_.platform.inputEvents;
  // A release made while the process is not trusted (or whose first making failed) is still
  // posted, so that the key does not stay down after the permission was taken away.
  bool forced = false;
  bool made = dependencies_.platform.accessibility.isProcessTrusted() &&
              postModifierKeyRelease(events, keyCode(mode));
  if (!made) {
    forced = true;
    made = postModifierKeyRelease(events, keyCode(mode));
  }
  if (!made) {
    if (diagnostic) {
      diagnostic->softwareKey(ATVVKeyEdge::up, modeText, ATVVSoftwareKeyResult::eventSubmitFailed);
    }
    return false;
  }
  if (diagnostic) {
    diagnostic->softwareKey(ATVVKeyEdge::up, modeText, ATVVSoftwareKeyResult::eventSubmitted);
  }
  voiceKey.heldSoftwareVoiceKeyDiagnostic.reset();
  voiceKey.voiceKeyLatch.owners.clear();
  voiceKey.heldVoiceKeyMode.reset();
  if (mode != VoiceKeyMode::function) {
    finishExplicitVoiceInputSourceSession();
  }
  writes_.isVoiceTriggerEnabled = true;
  writes_.voiceShortcutStatus =
      LocalizedMessage{"voice_button.status." + modeText + "_release", {}};
  lumaro::writeLog("VOICE KEY mode=" + modeText +
                   " edge=up result=event_submitted target_response=unknown" +
                   (forced ? " forced_after_permission_change=true" : ""));
  return true;
}

}  // namespace kestrune
