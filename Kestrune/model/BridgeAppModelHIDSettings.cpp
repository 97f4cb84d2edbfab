// Bringing everything that depends on the HID settings and the two permissions (Input
// Monitoring, Accessibility) into line: the remote's key remapping, the input-source monitor,
// the voice key's neutralisation or its fallback to Fn, the tap mode's lifecycle, the HID
// monitors and the Chromecast runtime; re-applying them when a permission changes; and the
// warning that another tool holds the remote or its voice key.

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/VoiceKeySessionPreservationPolicy.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/MacMicrophoneFrontState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {
namespace {

std::string_view warningReason(const std::optional<VoiceKeyCompatibilityWarning>& warning) {
  if (!warning) {
    return "none";
  }
  return *warning == VoiceKeyCompatibilityWarning::karabiner ? "karabiner" : "other_input_tool";
}

bool tapSessionIsIdle(const VoiceFnTapSessionController& session) {
  return std::holds_alternative<VoiceFnTapPhase::Idle>(session.phase().value);
}

}  // namespace

HIDPermissionSnapshot BridgeAppModel::currentHIDPermissions() const {
  return {
      .inputMonitoringGranted = dependencies_.platform.hidManagers.checkListenAccess(),
      .accessibilityGranted = dependencies_.platform.accessibility.isProcessTrusted(),
  };
}

void BridgeAppModel::disableVoiceFnTapSession(std::function<void()> completion) {
  if (!voiceFnTapSession_) {
    // A session never made is neither enabled nor running.
    if (completion) {
      completion();
    }
    return;
  }
  VoiceFnTapSessionController& session = *voiceFnTapSession_;
  session.setEnabled(false);
  const bool remoteEnded = session.remoteEnded();
  session.terminateCurrentSession(remoteEnded, !tapSessionIsIdle(session) && !remoteEnded,
                                  std::move(completion));
}

void BridgeAppModel::applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) {
  AppSettings& store = settings();

  // A Mac-microphone monitor armed with another key or gesture no longer answers the user.
  if (published_->macMicrophoneEnabled.get()) {
    const MacMicrophoneFrontState& front = *macMicrophone_;
    if (front.macMicrophoneMonitoredMode != store.voiceKeyMode.get() ||
        front.macMicrophoneMonitoredGesture != macMicrophoneVoiceGesture()) {
      macMicrophoneSession().stop(MacMicrophoneFailure::interrupted);
    }
  }

  const HIDPermissionSnapshot permissions = currentHIDPermissions();
  buttons_->appliedHIDPermissionSnapshot = permissions;

  const bool customMapping = store.customMappingEnabled.get();
  if (!customMapping || !permissions.inputMonitoringGranted || !permissions.accessibilityGranted) {
    remoteNativeKeyMapper_->restore();
    siriNativeKeyMapper_->restore();
    chromecastNativeKeyMapper_->restore();
    if (!permissions.accessibilityGranted) {
      releaseVoiceKeyIfNeeded(nullptr);
    }
  }

  if (lifecycle_->started && permissions.inputMonitoringGranted) {
    preferredInputSourceMonitor().start();
  } else if (preferredInputSourceMonitor_) {
    const VoiceKeySessionState& voiceKey = *voiceKey_;
    preferredInputSourceMonitor_->stop(
        VoiceKeySessionPreservationPolicy::shouldPreserveInputSourceSession(
            !voiceKey.voiceKeyLatch.owners.empty(), voiceKey.heldVoiceKeyMode,
            voiceKey.pendingVoiceKeyMode));
  }

  if (!customMapping) {
    stopLongRecording("mapping_disabled");
  }
  if (!store.experimentalContinuousRecordingEnabled.get()) {
    stopLongRecording("feature_disabled");
  }

  const VoiceKeyMode voiceKey = store.voiceKeyMode.get();
  const std::string mode(lumaro::toRaw(voiceKey));
  const bool trusted = dependencies_.platform.accessibility.isProcessTrusted();
  // The tap mode works only with the Fn key.
  const bool tapWanted = store.voiceFnTapModeEnabled.get() && voiceKey == VoiceKeyMode::function;
  if (store.voiceFnTapModeEnabled.get() != tapWanted) {
    store.voiceFnTapModeEnabled = tapWanted;
  }

  if (!tapWanted && voiceFnTapSession_) {
    const VoiceFnTapSessionController& session = *voiceFnTapSession_;
    if (!tapSessionIsIdle(session) || session.functionKeyIsPressed() ||
        session.suppressAudioUntilRemoteStop()) {
      // Runs again once the session has ended.
      disableVoiceFnTapSession(
          [this, alive = lifetime_.watch(), allowVoiceKeyModeFallback, restartSiriRemote] {
            if (alive) {
              applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
            }
          });
      return;
    }
  }

  requestNextHIDPermissionIfNeeded(tapWanted, voiceKey != VoiceKeyMode::function);

  const bool streaming = published_->isStreaming.get();
  const bool fallbackAllowed = allowVoiceKeyModeFallback && !streaming;
  const RemoteVoiceFunctionMapper& mapper = *voiceFunctionMapper_;
  bool mappingResult = false;

  if (tapWanted && trusted) {
    mappingResult = applyVoiceFunctionMapping(true);
    if (mapper.isVoiceKeyNeutralized()) {
      voiceFnTapSession().setEnabled(true);
    } else if (!fallbackAllowed) {
      lumaro::writeLog(streaming ? "VOICE FN TAP mode_preserved reason=voice_active_mapping_failed"
                                 : "VOICE FN TAP mode_preserved reason=voice_start_mapping_failed");
    } else if (mapper.matchedServiceCount() > 0) {
      store.voiceFnTapModeEnabled = false;
      disableVoiceFnTapSession({});
      mappingResult = applyVoiceFunctionMapping(false);
    } else {
      disableVoiceFnTapSession({});
      lumaro::writeLog("VOICE FN TAP mode_pending_mapping reason=no_matching_service");
      scheduleHIDMappingRecoveryIfNeeded(restartSiriRemote, true);
    }
  } else if (voiceKey != VoiceKeyMode::function) {
    // The tap session taps Fn, never a modifier key: it stays off whatever the mapping does.
    disableVoiceFnTapSession({});
    mappingResult = applyVoiceFunctionMapping(true);
    const auto show = [this](std::string key) {
      published_->voiceShortcutStatus = LocalizedMessage{std::move(key), {}};
    };
    if (mapper.isVoiceKeyNeutralized()) {
      if (!trusted) {
        show("connection.voice_key_mode.command_permission");
        lumaro::writeLog("VOICE KEY mode_pending_permission mode=" + mode);
      }
    } else if (mapper.matchedServiceCount() == 0) {
      if (trusted) {
        show("voice_button.status.waiting");
        lumaro::writeLog("VOICE KEY mode_pending_mapping reason=no_matching_service mode=" + mode);
      } else {
        show("connection.voice_key_mode.command_permission");
        lumaro::writeLog("VOICE KEY mode_pending_permission_and_mapping mode=" + mode);
      }
    } else if (streaming) {
      show("voice_button.status.waiting");
      lumaro::writeLog("VOICE KEY mode_preserved reason=voice_active_mapping_failed mode=" + mode);
    } else if (allowVoiceKeyModeFallback) {
      store.voiceKeyMode = VoiceKeyMode::function;
      mappingResult = applyVoiceFunctionMapping(false);
      lumaro::writeLog("VOICE KEY mode_fallback reason=voice_mapping_failed mode=" + mode);
    } else {
      show("voice_button.status.waiting");
      lumaro::writeLog("VOICE KEY mode_preserved reason=voice_start_mapping_failed mode=" + mode);
    }
  } else {
    if (tapWanted) {
      // The tap mode cannot work without Accessibility.
      store.voiceFnTapModeEnabled = false;
    }
    disableVoiceFnTapSession({});
    mappingResult = applyVoiceFunctionMapping(false);
  }

  startHIDMonitors(mappingResult);
  syncChromecastRuntimeState();
  completeHIDMappingRecoveryIfNeeded();
  refreshVoiceKeyCompatibilityWarning();
}

void BridgeAppModel::refreshHIDAfterPermissionChange() {
  const HIDPermissionSnapshot permissions = currentHIDPermissions();
  refreshK4HCIAvailability(permissions);
  if (!lifecycle_->started) {
    return;
  }
  const AppSettings& store = settings();
  if (!store.customMappingEnabled.get() && store.voiceKeyMode.get() == VoiceKeyMode::function &&
      !store.voiceFnTapModeEnabled.get() && voiceKey_->voiceKeyLatch.owners.empty()) {
    return;
  }
  const std::optional<HIDPermissionSnapshot>& applied = buttons_->appliedHIDPermissionSnapshot;
  if (!applied || *applied == permissions) {
    return;
  }
  lumaro::writeLog("HID PERMISSIONS changed input=" +
                   std::string(logtext::flag(applied->inputMonitoringGranted)) + "->" +
                   std::string(logtext::flag(permissions.inputMonitoringGranted)) +
                   " accessibility=" + std::string(logtext::flag(applied->accessibilityGranted)) +
                   "->" + std::string(logtext::flag(permissions.accessibilityGranted)) +
                   " recovery=apply_settings");
  const auto observed = [this](std::string action, bool granted) {
    recordPublicDiagnosticEvent({
        .operationID = std::nullopt,
        .component = "permission",
        .action = std::move(action),
        .phase = "observed",
        .result = granted ? "granted" : "denied",
        .reason = "status_changed",
        .source = "app",
    });
  };
  observed("input_monitoring", permissions.inputMonitoringGranted);
  observed("accessibility", permissions.accessibilityGranted);
  applyHIDSettings(true, true);
}

void BridgeAppModel::refreshVoiceKeyCompatibilityWarning() {
  const std::optional<RemoteDeviceProfile> selected = settings().selectedRemoteProfile();
  const bool privateAdapter = selected && usesPrivateAdapter(selected->model);
  const std::string& hidKey = published_->hidStatus->key;
  const std::string& shortcutKey = published_->voiceShortcutStatus->key;
  const auto karabinerRunning = [this] {
    return HIDRemoteMonitor::isKarabinerElementsRunning(
        runningBundleIdentifiers(dependencies_.platform.workspace));
  };

  std::optional<VoiceKeyCompatibilityWarning> warning;
  if (!published_->isConnected.get() || privateAdapter || !settings().customMappingEnabled.get()) {
    warning = std::nullopt;
  } else if (hidKey == "button_mapping.error.exclusive_access.karabiner") {
    warning = karabinerRunning() ? VoiceKeyCompatibilityWarning::karabiner
                                 : VoiceKeyCompatibilityWarning::otherInputTool;
  } else if (hidKey == "button_mapping.error.exclusive_access") {
    warning = VoiceKeyCompatibilityWarning::otherInputTool;
  } else if (shortcutKey == "voice_button.status.waiting" ||
             hidKey == "button_mapping.status.disconnected" ||
             hidKey == "button_mapping.status.waiting_for_device") {
    if (karabinerRunning()) {
      warning = VoiceKeyCompatibilityWarning::karabiner;
    }
  }

  if (published_->voiceKeyCompatibilityWarning.get() == warning) {
    return;
  }
  published_->voiceKeyCompatibilityWarning = warning;
  lumaro::writeLog(std::string("HID VOICE_KEY_COMPATIBILITY state=") +
                   (warning ? "warning" : "clear") +
                   " reason=" + std::string(warningReason(warning)));
}

void BridgeAppModel::setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
  buttons_->automaticHIDPermissionRequestsDeferred = deferred;
}

bool BridgeAppModel::automaticHIDPermissionRequestsDeferred() const {
  return buttons_->automaticHIDPermissionRequestsDeferred;
}

}  // namespace kestrune
