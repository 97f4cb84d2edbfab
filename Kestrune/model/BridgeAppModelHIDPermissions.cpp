// Keeping the remote's keys usable as the voice key and as mapped buttons: the two permission
// prompts, one at a time and once per request session; the voice-function mapping and its
// status; the bounded retries of the mapping while the remote's HID service has not appeared;
// and the safe changes of the voice key and its tap mode.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {
namespace {

// The wait before each recovery attempt, by the number of attempts made before it.
constexpr std::array<lumaro::Duration, 5> kMappingRecoveryDelays{
    std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(2000), std::chrono::milliseconds(4000),
    std::chrono::milliseconds(8000)};

constexpr std::string_view kAccessibilityPrivacyAnchor = "Privacy_Accessibility";
constexpr std::string_view kInputMonitoringPrivacyAnchor = "Privacy_ListenEvent";

std::string_view recoveryTrigger(bool requiresReadyBridge) {
  return requiresReadyBridge ? "bridge_ready" : "device_verification";
}

}  // namespace

void BridgeAppModel::requestNextHIDPermissionIfNeeded(bool voiceFnTapModeRequested,
                                                      bool voiceKeyModeRequested) {
  ButtonRoadState& road = *buttons_;
  if (road.automaticHIDPermissionRequestsDeferred) {
    return;
  }
  const bool customMapping = settings().customMappingEnabled.get();
  const HIDPermissionSnapshot permissions = currentHIDPermissions();
  HIDPermissionRequestSession& session = road.hidPermissionRequestSession;
  // Input Monitoring always comes first, and alone.
  if (customMapping && !permissions.inputMonitoringGranted) {
    if (!session.inputMonitoringRequested) {
      session.inputMonitoringRequested = true;
      dependencies_.platform.hidManagers.requestListenAccess();
    }
    return;
  }
  if (!customMapping && !voiceFnTapModeRequested && !voiceKeyModeRequested) {
    return;
  }
  if (permissions.accessibilityGranted || session.accessibilityRequested) {
    return;
  }
  session.accessibilityRequested = true;
  dependencies_.platform.accessibility.isProcessTrustedWithPrompt();
}

void BridgeAppModel::requestAccessibilityPermission() {
  ButtonRoadState& road = *buttons_;
  road.automaticHIDPermissionRequestsDeferred = false;
  road.hidPermissionRequestSession.accessibilityRequested = true;
  dependencies_.platform.accessibility.isProcessTrustedWithPrompt();
  openPrivacyPane(kAccessibilityPrivacyAnchor);
}

void BridgeAppModel::requestInputMonitoringPermission() {
  buttons_->hidPermissionRequestSession.inputMonitoringRequested = true;
  dependencies_.platform.hidManagers.requestListenAccess();
  openPrivacyPane(kInputMonitoringPrivacyAnchor);
}

bool BridgeAppModel::applyVoiceFunctionMapping(bool neutralizeVoiceKey) {
  const bool mapped = voiceFunctionMapper_->apply(false, neutralizeVoiceKey, true);
  // During voice the status lines stay as the session showed them.
  if (!published_->isStreaming.get()) {
    published_->isVoiceTriggerEnabled = mapped;
    published_->voiceShortcutStatus = LocalizedMessage{
        mapped ? "voice_button.status." +
                     std::string(lumaro::toRaw(settings().voiceKeyMode.get())) + "_enabled"
               : std::string("voice_button.status.waiting"),
        {}};
  }
  if (settings().customMappingEnabled.get()) {
    return remoteNativeKeyMapper_->prepare({});
  }
  return true;
}

void BridgeAppModel::scheduleHIDMappingRecoveryIfNeeded(bool restartSiriRemote,
                                                        bool requiresReadyBridge) {
  ButtonRoadState& road = *buttons_;
  if (road.hidMappingRecoveryWorkItem.isPending()) {
    return;
  }
  const bool missingService = voiceFunctionMapper_->matchedServiceCount() <= 0;
  const bool started = lifecycle_->started;
  const int readyBridges = readyBluetoothBridgeCount();
  const std::string trigger(recoveryTrigger(requiresReadyBridge));
  const bool eligible =
      missingService && started &&
      road.hidMappingRecoveryAttempt < static_cast<int>(kMappingRecoveryDelays.size()) &&
      (!requiresReadyBridge || readyBridges >= 1);
  if (!eligible) {
    if (missingService && started &&
        road.hidMappingRecoveryAttempt == static_cast<int>(kMappingRecoveryDelays.size())) {
      lumaro::writeLog("HID MAPPING RECOVERY exhausted attempts=" +
                       std::to_string(road.hidMappingRecoveryAttempt) +
                       " ready_bridges=" + std::to_string(readyBridges) + " trigger=" + trigger);
    }
    return;
  }
  const lumaro::Duration delay =
      kMappingRecoveryDelays[static_cast<std::size_t>(road.hidMappingRecoveryAttempt)];
  const int attempt = ++road.hidMappingRecoveryAttempt;
  const std::uint64_t generation = ++road.hidMappingRecoveryGeneration;
  road.hidMappingRecoveryWorkItem.replace(
      mainQueue_.postAfter(delay, [this, alive = lifetime_.watch(), generation, attempt,
                                   requiresReadyBridge, restartSiriRemote] {
        if (alive) {
          runHIDMappingRecovery(generation, attempt, requiresReadyBridge, restartSiriRemote);
        }
      }));
  lumaro::writeLog(
      "HID MAPPING RECOVERY scheduled attempt=" + std::to_string(attempt) + " delay_ms=" +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
      " ready_bridges=" + std::to_string(readyBridges) + " trigger=" + trigger);
}

void BridgeAppModel::runHIDMappingRecovery(std::uint64_t generation, int attempt,
                                           bool requiresReadyBridge, bool restartSiriRemote) {
  ButtonRoadState& road = *buttons_;
  if (generation != road.hidMappingRecoveryGeneration) {
    return;
  }
  // The slot is emptied first, so that the attempt can schedule the next one.
  road.hidMappingRecoveryWorkItem.cancel();
  const int readyBridges = readyBluetoothBridgeCount();
  if (!lifecycle_->started || (requiresReadyBridge && readyBridges < 1) ||
      voiceFunctionMapper_->matchedServiceCount() > 0) {
    cancelHIDMappingRecovery("conditions_changed");
    return;
  }
  lumaro::writeLog("HID MAPPING RECOVERY applying attempt=" + std::to_string(attempt) +
                   " ready_bridges=" + std::to_string(readyBridges) +
                   " trigger=" + std::string(recoveryTrigger(requiresReadyBridge)));
  applyHIDSettings(true, restartSiriRemote);
  if (voiceFunctionMapper_->matchedServiceCount() <= 0) {
    scheduleHIDMappingRecoveryIfNeeded(restartSiriRemote, requiresReadyBridge);
  }
}

void BridgeAppModel::completeHIDMappingRecoveryIfNeeded() {
  const int matched = voiceFunctionMapper_->matchedServiceCount();
  if (matched < 1) {
    return;
  }
  ButtonRoadState& road = *buttons_;
  const int attempts = road.hidMappingRecoveryAttempt;
  if (!road.hidMappingRecoveryWorkItem.isPending() && attempts == 0) {
    return;
  }
  ++road.hidMappingRecoveryGeneration;
  road.hidMappingRecoveryWorkItem.cancel();
  road.hidMappingRecoveryAttempt = 0;
  lumaro::writeLog("HID MAPPING RECOVERY completed attempts=" + std::to_string(attempts) +
                   " matched=" + std::to_string(matched));
}

void BridgeAppModel::setVoiceKeyMode(VoiceKeyMode mode) {
  AppSettings& store = settings();
  const VoiceKeyMode current = store.voiceKeyMode.get();
  if (mode == current) {
    return;
  }
  const std::string from(lumaro::toRaw(current));
  const std::string to(lumaro::toRaw(mode));
  lumaro::writeLog("VOICE KEY mode_change requested from=" + from + " to=" + to);
  if (published_->isStreaming.get()) {
    lumaro::writeLog("VOICE KEY mode_change_rejected reason=voice_active requested=" + to);
    return;
  }
  if (!releaseVoiceKeyIfNeeded(nullptr)) {
    lumaro::writeLog("VOICE KEY mode_change_rejected reason=release_failed requested=" + to);
    return;
  }
  finishExplicitVoiceInputSourceSession();
  const auto storeAndApply = [this, mode,
                              line = "VOICE KEY mode_change completed from=" + from + " to=" + to +
                                     " result=applied"] {
    settings().voiceKeyMode = mode;
    applyHIDSettings(true, false);
    lumaro::writeLog(line);
  };
  if (mode == VoiceKeyMode::function) {
    storeAndApply();
    return;
  }
  // The tap mode exists only with the Fn key: it ends before the new key is stored.
  store.voiceFnTapModeEnabled = false;
  disableVoiceFnTapSession([alive = lifetime_.watch(), storeAndApply] {
    if (alive) {
      storeAndApply();
    }
  });
}

void BridgeAppModel::setVoiceFnTapModeEnabled(bool enabled) {
  AppSettings& store = settings();
  if (store.voiceKeyMode.get() != VoiceKeyMode::function) {
    store.voiceFnTapModeEnabled = false;
    return;
  }
  if (enabled) {
    enableVoiceFnTapMode();
    return;
  }
  store.voiceFnTapModeEnabled = false;
  disableVoiceFnTapSession([this, alive = lifetime_.watch()] {
    if (alive) {
      applyHIDSettings(true, false);
    }
  });
}

void BridgeAppModel::enableVoiceFnTapMode() {
  AppSettings& store = settings();
  if (!dependencies_.platform.accessibility.isProcessTrusted()) {
    store.voiceFnTapModeEnabled = false;
    requestNextHIDPermissionIfNeeded(true, store.voiceKeyMode.get() != VoiceKeyMode::function);
    applyHIDSettings(true, false);
    return;
  }
  const bool nativeKeysReady = applyVoiceFunctionMapping(true);
  const RemoteVoiceFunctionMapper& mapper = *voiceFunctionMapper_;
  if (mapper.isVoiceKeyNeutralized()) {
    store.voiceFnTapModeEnabled = true;
    voiceFnTapSession().setEnabled(true);
    startHIDMonitors(nativeKeysReady);
    return;
  }
  disableVoiceFnTapSession({});
  if (mapper.matchedServiceCount() <= 0) {
    // The mode waits for its mapping.
    store.voiceFnTapModeEnabled = true;
    lumaro::writeLog("VOICE FN TAP mode_pending_mapping reason=no_matching_service");
    startHIDMonitors(nativeKeysReady);
    scheduleHIDMappingRecoveryIfNeeded(false, true);
    return;
  }
  store.voiceFnTapModeEnabled = false;
  startHIDMonitors(applyVoiceFunctionMapping(false));
}

}  // namespace kestrune
