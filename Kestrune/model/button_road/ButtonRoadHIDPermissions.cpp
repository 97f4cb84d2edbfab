// Keeping the remote's keys usable as the voice key and as mapped buttons: the two permission
// prompts, one at a time and once per request session; the voice-function mapping and its
// status; the bounded retries of the mapping while the remote's HID service has not appeared;
// and the safe changes of the voice key and its tap mode.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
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

void ButtonRoad::requestNextHIDPermissionIfNeeded(bool voiceFnTapModeRequested,
                                                  bool voiceKeyModeRequested) {
  if (automaticHIDPermissionRequestsDeferred_) {
    return;
  }
  const bool customMapping = settings_.preferences().customMappingEnabled.get();
  const HIDPermissionSnapshot permissions = currentHIDPermissions();
  HIDPermissionRequestSession& session = hidPermissionRequestSession_;
  // Input Monitoring always comes first, and alone.
  if (customMapping && !permissions.inputMonitoringGranted) {
    if (!session.inputMonitoringRequested) {
      session.inputMonitoringRequested = true;
      platform_.hidManagers.requestListenAccess();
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
  platform_.accessibility.isProcessTrustedWithPrompt();
}

void ButtonRoad::requestAccessibilityPermission() {
  automaticHIDPermissionRequestsDeferred_ = false;
  hidPermissionRequestSession_.accessibilityRequested = true;
  platform_.accessibility.isProcessTrustedWithPrompt();
  port_.openPrivacyPane(kAccessibilityPrivacyAnchor);
}

void ButtonRoad::requestInputMonitoringPermission() {
  hidPermissionRequestSession_.inputMonitoringRequested = true;
  platform_.hidManagers.requestListenAccess();
  port_.openPrivacyPane(kInputMonitoringPrivacyAnchor);
}

bool ButtonRoad::applyVoiceFunctionMapping(bool neutralizeVoiceKey) {
  const bool mapped = voiceFunctionMapper_->apply(false, neutralizeVoiceKey, true);
  // During voice the status lines stay as the session showed them.
  if (!published_.isStreaming.get()) {
    port_.showVoiceKeyMapping(mapped);
  }
  if (settings_.preferences().customMappingEnabled.get()) {
    return remoteNativeKeyMapper_->prepare({});
  }
  return true;
}

void ButtonRoad::scheduleHIDMappingRecoveryIfNeeded(bool restartSiriRemote,
                                                    bool requiresReadyBridge) {
  if (hidMappingRecoveryWorkItem_.isPending()) {
    return;
  }
  const bool missingService = voiceFunctionMapper_->matchedServiceCount() <= 0;
  const bool started = port_.started();
  const int readyBridges = port_.readyBluetoothBridgeCount();
  const std::string trigger(recoveryTrigger(requiresReadyBridge));
  const bool eligible =
      missingService && started &&
      hidMappingRecoveryAttempt_ < static_cast<int>(kMappingRecoveryDelays.size()) &&
      (!requiresReadyBridge || readyBridges >= 1);
  if (!eligible) {
    if (missingService && started &&
        hidMappingRecoveryAttempt_ == static_cast<int>(kMappingRecoveryDelays.size())) {
      lumaro::writeLog(
          "HID MAPPING RECOVERY exhausted attempts=" + std::to_string(hidMappingRecoveryAttempt_) +
          " ready_bridges=" + std::to_string(readyBridges) + " trigger=" + trigger);
    }
    return;
  }
  const lumaro::Duration delay =
      kMappingRecoveryDelays[static_cast<std::size_t>(hidMappingRecoveryAttempt_)];
  const int attempt = ++hidMappingRecoveryAttempt_;
  const std::uint64_t generation = ++hidMappingRecoveryGeneration_;
  hidMappingRecoveryWorkItem_.replace(mainQueue_.postAfter(
      delay, [this, generation, attempt, requiresReadyBridge, restartSiriRemote] {
        runHIDMappingRecovery(generation, attempt, requiresReadyBridge, restartSiriRemote);
      }));
  lumaro::writeLog(
      "HID MAPPING RECOVERY scheduled attempt=" + std::to_string(attempt) + " delay_ms=" +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
      " ready_bridges=" + std::to_string(readyBridges) + " trigger=" + trigger);
}

void ButtonRoad::runHIDMappingRecovery(std::uint64_t generation, int attempt,
                                       bool requiresReadyBridge, bool restartSiriRemote) {
  if (generation != hidMappingRecoveryGeneration_) {
    return;
  }
  // The slot is emptied first, so that the attempt can schedule the next one.
  hidMappingRecoveryWorkItem_.cancel();
  const int readyBridges = port_.readyBluetoothBridgeCount();
  if (!port_.started() || (requiresReadyBridge && readyBridges < 1) ||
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

void ButtonRoad::completeHIDMappingRecoveryIfNeeded() {
  const int matched = voiceFunctionMapper_->matchedServiceCount();
  if (matched < 1) {
    return;
  }
  const int attempts = hidMappingRecoveryAttempt_;
  if (!hidMappingRecoveryWorkItem_.isPending() && attempts == 0) {
    return;
  }
  ++hidMappingRecoveryGeneration_;
  hidMappingRecoveryWorkItem_.cancel();
  hidMappingRecoveryAttempt_ = 0;
  lumaro::writeLog("HID MAPPING RECOVERY completed attempts=" + std::to_string(attempts) +
                   " matched=" + std::to_string(matched));
}

void ButtonRoad::setVoiceKeyMode(VoiceKeyMode mode) {
  SettingsStores& store = settings_;
  const VoiceKeyMode current = store.voiceAudio().voiceKeyMode.get();
  if (mode == current) {
    return;
  }
  const std::string from(lumaro::toRaw(current));
  const std::string to(lumaro::toRaw(mode));
  lumaro::writeLog("VOICE KEY mode_change requested from=" + from + " to=" + to);
  if (published_.isStreaming.get()) {
    lumaro::writeLog("VOICE KEY mode_change_rejected reason=voice_active requested=" + to);
    return;
  }
  if (!port_.releaseVoiceKey()) {
    lumaro::writeLog("VOICE KEY mode_change_rejected reason=release_failed requested=" + to);
    return;
  }
  port_.finishExplicitVoiceInputSourceSession();
  const auto storeAndApply = [this, mode,
                              line = "VOICE KEY mode_change completed from=" + from + " to=" + to +
                                     " result=applied"] {
    settings_.voiceAudio().voiceKeyMode = mode;
    applyHIDSettings(true, false);
    lumaro::writeLog(line);
  };
  if (mode == VoiceKeyMode::function) {
    storeAndApply();
    return;
  }
  // The tap mode exists only with the Fn key: it ends before the new key is stored.
  store.voiceAudio().voiceFnTapModeEnabled = false;
  port_.disableVoiceFnTapSession(storeAndApply);
}

void ButtonRoad::setVoiceFnTapModeEnabled(bool enabled) {
  SettingsStores& store = settings_;
  if (store.voiceAudio().voiceKeyMode.get() != VoiceKeyMode::function) {
    store.voiceAudio().voiceFnTapModeEnabled = false;
    return;
  }
  if (enabled) {
    enableVoiceFnTapMode();
    return;
  }
  store.voiceAudio().voiceFnTapModeEnabled = false;
  port_.disableVoiceFnTapSession([this] { applyHIDSettings(true, false); });
}

void ButtonRoad::enableVoiceFnTapMode() {
  SettingsStores& store = settings_;
  if (!platform_.accessibility.isProcessTrusted()) {
    store.voiceAudio().voiceFnTapModeEnabled = false;
    requestNextHIDPermissionIfNeeded(
        true, store.voiceAudio().voiceKeyMode.get() != VoiceKeyMode::function);
    applyHIDSettings(true, false);
    return;
  }
  const bool nativeKeysReady = applyVoiceFunctionMapping(true);
  const RemoteVoiceFunctionMapper& mapper = *voiceFunctionMapper_;
  if (mapper.isVoiceKeyNeutralized()) {
    store.voiceAudio().voiceFnTapModeEnabled = true;
    port_.enableVoiceFnTapSession();
    startHIDMonitors(nativeKeysReady);
    return;
  }
  port_.disableVoiceFnTapSession({});
  if (mapper.matchedServiceCount() <= 0) {
    // The mode waits for its mapping.
    store.voiceAudio().voiceFnTapModeEnabled = true;
    lumaro::writeLog("VOICE FN TAP mode_pending_mapping reason=no_matching_service");
    startHIDMonitors(nativeKeysReady);
    scheduleHIDMappingRecoveryIfNeeded(false, true);
    return;
  }
  store.voiceAudio().voiceFnTapModeEnabled = false;
  startHIDMonitors(applyVoiceFunctionMapping(false));
}

void ButtonRoad::cancelHIDMappingRecovery(std::string_view reason) {
  if (!hidMappingRecoveryWorkItem_.isPending() && hidMappingRecoveryAttempt_ < 1) {
    return;
  }
  ++hidMappingRecoveryGeneration_;
  hidMappingRecoveryWorkItem_.cancel();
  const int attempt = std::exchange(hidMappingRecoveryAttempt_, 0);
  lumaro::writeLog("HID MAPPING RECOVERY cancelled reason=" + std::string(reason) +
                   " attempt=" + std::to_string(attempt));
}

}  // namespace kestrune
