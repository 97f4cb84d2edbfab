// Bringing everything that depends on the HID settings and the two permissions (Input
// Monitoring, Accessibility) into line: the remote's key remapping, the input-source monitor,
// the voice key's neutralisation or its fallback to Fn, the tap mode's lifecycle, the HID
// monitors and the Chromecast runtime; re-applying them when a permission changes; and the
// warning that another tool holds the remote or its voice key.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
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

}  // namespace

HIDPermissionSnapshot ButtonRoad::currentHIDPermissions() const {
  return {
      .inputMonitoringGranted = platform_.hidManagers.checkListenAccess(),
      .accessibilityGranted = platform_.accessibility.isProcessTrusted(),
  };
}

HIDPermissionSnapshot ButtonRoad::hidPermissions() const {
  return appliedHIDPermissionSnapshot_.value_or(currentHIDPermissions());
}

void ButtonRoad::applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) {
  SettingsStores& store = settings_;

  // A Mac-microphone monitor armed with another key or gesture no longer answers the user.
  port_.voiceKeySettingsWillApply();

  const HIDPermissionSnapshot permissions = currentHIDPermissions();
  appliedHIDPermissionSnapshot_ = permissions;

  const bool customMapping = store.preferences().customMappingEnabled.get();
  if (!customMapping || !permissions.inputMonitoringGranted || !permissions.accessibilityGranted) {
    remoteNativeKeyMapper_->restore();
    siriNativeKeyMapper_->restore();
    chromecastNativeKeyMapper_->restore();
    if (!permissions.accessibilityGranted) {
      port_.releaseVoiceKey();
    }
  }

  if (port_.started() && permissions.inputMonitoringGranted) {
    port_.startInputSourceMonitor();
  } else {
    port_.stopInputSourceMonitor();
  }

  if (!customMapping) {
    stopLongRecording("mapping_disabled");
  }
  if (!store.voiceAudio().experimentalContinuousRecordingEnabled.get()) {
    stopLongRecording("feature_disabled");
  }

  const VoiceKeyMode voiceKey = store.voiceAudio().voiceKeyMode.get();
  const std::string mode(lumaro::toRaw(voiceKey));
  const bool trusted = platform_.accessibility.isProcessTrusted();
  // The tap mode works only with the Fn key.
  const bool tapWanted =
      store.voiceAudio().voiceFnTapModeEnabled.get() && voiceKey == VoiceKeyMode::function;
  if (store.voiceAudio().voiceFnTapModeEnabled.get() != tapWanted) {
    store.voiceAudio().voiceFnTapModeEnabled = tapWanted;
  }

  if (!tapWanted && port_.voiceFnTapSessionBusy()) {
    // Runs again once the session has ended.
    port_.disableVoiceFnTapSession([this, allowVoiceKeyModeFallback, restartSiriRemote] {
      applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
    });
    return;
  }

  requestNextHIDPermissionIfNeeded(tapWanted, voiceKey != VoiceKeyMode::function);

  const bool streaming = published_.isStreaming.get();
  const bool fallbackAllowed = allowVoiceKeyModeFallback && !streaming;
  const RemoteVoiceFunctionMapper& mapper = *voiceFunctionMapper_;
  bool mappingResult = false;

  if (tapWanted && trusted) {
    mappingResult = applyVoiceFunctionMapping(true);
    if (mapper.isVoiceKeyNeutralized()) {
      port_.enableVoiceFnTapSession();
    } else if (!fallbackAllowed) {
      lumaro::writeLog(streaming ? "VOICE FN TAP mode_preserved reason=voice_active_mapping_failed"
                                 : "VOICE FN TAP mode_preserved reason=voice_start_mapping_failed");
    } else if (mapper.matchedServiceCount() > 0) {
      store.voiceAudio().voiceFnTapModeEnabled = false;
      port_.disableVoiceFnTapSession({});
      mappingResult = applyVoiceFunctionMapping(false);
    } else {
      port_.disableVoiceFnTapSession({});
      lumaro::writeLog("VOICE FN TAP mode_pending_mapping reason=no_matching_service");
      scheduleHIDMappingRecoveryIfNeeded(restartSiriRemote, true);
    }
  } else if (voiceKey != VoiceKeyMode::function) {
    // The tap session taps Fn, never a modifier key: it stays off whatever the mapping does.
    port_.disableVoiceFnTapSession({});
    mappingResult = applyVoiceFunctionMapping(true);
    const auto show = [this](std::string key) { port_.showVoiceShortcutStatus(std::move(key)); };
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
      store.voiceAudio().voiceKeyMode = VoiceKeyMode::function;
      mappingResult = applyVoiceFunctionMapping(false);
      lumaro::writeLog("VOICE KEY mode_fallback reason=voice_mapping_failed mode=" + mode);
    } else {
      show("voice_button.status.waiting");
      lumaro::writeLog("VOICE KEY mode_preserved reason=voice_start_mapping_failed mode=" + mode);
    }
  } else {
    if (tapWanted) {
      // The tap mode cannot work without Accessibility.
      store.voiceAudio().voiceFnTapModeEnabled = false;
    }
    port_.disableVoiceFnTapSession({});
    mappingResult = applyVoiceFunctionMapping(false);
  }

  startHIDMonitors(mappingResult);
  port_.syncChromecastRuntime();
  completeHIDMappingRecoveryIfNeeded();
  refreshVoiceKeyCompatibilityWarning();
}

void ButtonRoad::refreshHIDAfterPermissionChange() {
  const HIDPermissionSnapshot permissions = currentHIDPermissions();
  port_.refreshK4HCIAvailability(permissions);
  if (!port_.started()) {
    return;
  }
  const SettingsStores& store = settings_;
  if (!store.preferences().customMappingEnabled.get() &&
      store.voiceAudio().voiceKeyMode.get() == VoiceKeyMode::function &&
      !store.voiceAudio().voiceFnTapModeEnabled.get() && !port_.voiceKeyHeld()) {
    return;
  }
  const std::optional<HIDPermissionSnapshot>& applied = appliedHIDPermissionSnapshot_;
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
    diagnostics_.record({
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

void ButtonRoad::refreshVoiceKeyCompatibilityWarning() {
  const std::optional<RemoteDeviceProfile> selected = settings_.profiles().selectedRemoteProfile();
  const bool privateAdapter = selected && usesPrivateAdapter(selected->model);
  const std::string& hidKey = writes_.hidStatus->key;
  const std::string& shortcutKey = published_.voiceShortcutStatus->key;
  const auto karabinerRunning = [this] {
    return HIDRemoteMonitor::isKarabinerElementsRunning(
        runningBundleIdentifiers(platform_.workspace));
  };

  std::optional<VoiceKeyCompatibilityWarning> warning;
  if (!published_.isConnected.get() || privateAdapter ||
      !settings_.preferences().customMappingEnabled.get()) {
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

  if (writes_.voiceKeyCompatibilityWarning.get() == warning) {
    return;
  }
  writes_.voiceKeyCompatibilityWarning = warning;
  lumaro::writeLog(std::string("HID VOICE_KEY_COMPATIBILITY state=") +
                   (warning ? "warning" : "clear") +
                   " reason=" + std::string(warningReason(warning)));
}

}  // namespace kestrune
