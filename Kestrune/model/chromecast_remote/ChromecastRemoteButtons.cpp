// The Chromecast remote's controls and buttons: each control edge checked against the feature
// switch, the onboarding's controls page and the native-key remapping before it reaches the
// configured interaction; the action a recognised trigger runs; the user's reconnect command;
// and the switch and authorization of the HCI button channel, which never starts during voice.

#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"

#include <optional>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemotePort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {
namespace {

std::string chromecastActionSource(const lumaro::Uuid& profileID) {
  return "chromecast:" + profileID.uuidString();
}

}  // namespace

// ---- Control edges ----

void ChromecastRemote::handleControlEvent(const ChromecastRemoteControlEvent& event) {
  if (event.phase == ChromecastRemoteControlPhase::cancelled) {
    resetButtonState(event.cancellationReason.value_or("unknown"));
    return;
  }
  const std::string id(canvasControlID(event.control));
  const RemoteButton button = remoteButton(event.control);
  const bool press = event.phase == ChromecastRemoteControlPhase::began;
  if (!preferences_.chromecastEnabled.get()) {
    if (press) {
      lumaro::writeLog("CHROMECAST ACTION phase=completed result=feature_disabled control=" + id);
    }
    return;
  }
  const bool capture =
      onboarding_.onboardingStep.get() == OnboardingStep::controls &&
      onboarding_.onboardingControlSource.get() != OnboardingControlSource::unselected;
  if (!capture && !preferences_.customMappingEnabled.get()) {
    if (press) {
      lumaro::writeLog("CHROMECAST ACTION phase=completed result=system_managed control=" + id);
    }
    return;
  }
  const lumaro::Uuid profile = ensureProfile();
  if (!press && capture) {
    pressedControls_.erase(id);
    writes_.activeChromecastControlIDs = pressedControls_;
    return;
  }
  const bool remapped = port_.nativeKeysPrepared();
  if (press && remapped) {
    port_.markRemoteButtonsReady(profile);
  }
  const auto countPress = [&] {
    usage_.recordButtonPress(UsageControl{ButtonUsageControl{button}},
                             UsageEventSource::bluetoothRemote, clock_.now(),
                             lumaro::platform::Calendar::current());
    port_.noteRemoteButtonPress(button);
  };
  if (capture) {
    port_.selectRemoteProfile(profile);
    countPress();
    lumaro::writeLog("ONBOARDING CONTROLS button=" + std::string(lumaro::toRaw(button)) +
                     " source=chromecast action=suppressed");
    pressedControls_.insert(id);
    writes_.activeChromecastControlIDs = pressedControls_;
    return;
  }
  // No action may run while the remote's own keys still reach the system as well.
  if (!remapped) {
    lumaro::writeLog("CHROMECAST ACTION rejected reason=native_input_not_verified");
    return;
  }
  if (systemReservedControls().contains(event.control) &&
      !preferences_.chromecastAllowSystemReservedKeys.get() &&
      !preferences_.chromecastSystemReservedExceptions->contains(id)) {
    if (press) {
      lumaro::writeLog("CHROMECAST ACTION phase=completed result=system_reserved control=" + id);
    }
    return;
  }
  if (press) {
    port_.selectRemoteProfile(profile);
    pressedControls_.insert(id);
    countPress();
  } else {
    pressedControls_.erase(id);
  }
  writes_.activeChromecastControlIDs = pressedControls_;
  handleButton(button, press ? RemoteButtonPhase::press : RemoteButtonPhase::release, profile);
}

// ---- Buttons and actions ----

void ChromecastRemote::handleButton(RemoteButton button, RemoteButtonPhase phase,
                                    const lumaro::Uuid& profileID) {
  if (port_.handleButtonGestureLearning(phase, button, profileID)) {
    return;
  }
  if (macroFeature_.isEditorActive.get()) {
    lumaro::writeLog("CHROMECAST BUTTON button=" + std::string(lumaro::toRaw(button)) + " phase=" +
                     std::string(lumaro::toRaw(phase)) + " path=binding_editor_capture");
    return;
  }
  port_.handleConfiguredButtonInteraction(
      phase, button, profileID, chromecastActionSource(profileID),
      [this, button, profileID](ButtonTrigger trigger, const ConfiguredButtonAction& action) {
        return performConfiguredAction(button, trigger, profileID, action);
      });
}

bool ChromecastRemote::performConfiguredAction(
    RemoteButton button, ButtonTrigger trigger, const lumaro::Uuid& profileID,
    const std::optional<ConfiguredButtonAction>& captured) {
  const std::string source = chromecastActionSource(profileID);
  const std::string head = "button=" + std::string(lumaro::toRaw(button)) +
                           " trigger=" + std::string(lumaro::toRaw(trigger));
  if (port_.performButtonProfileBoundAction(profileID, button, trigger, source)) {
    lumaro::writeLog("CHROMECAST ACTION " + head + " action=private_feature");
    return true;
  }
  ConfiguredButtonAction chosen;
  if (captured) {
    chosen = *captured;
  } else {
    const std::optional<ConfiguredButtonAction> overridden =
        profiles_.configuredActionOverride(profileID, button, trigger);
    chosen = overridden ? *overridden : profiles_.configuredBaseAction(button, trigger, profileID);
    if (chosen.action == ButtonAction::customShortcut && !chosen.shortcut) {
      chosen = ConfiguredButtonAction::disabled();
    }
  }
  const std::string actionText(lumaro::toRaw(chosen.action));
  if (chosen.action == ButtonAction::toggleLongRecording ||
      chosen.action == ButtonAction::openCommonPhrases) {
    const bool handled = port_.performInternalAction(chosen.action, source);
    lumaro::writeLog("CHROMECAST ACTION " + head + " action=" + actionText +
                     " handled=" + std::string(logtext::flag(handled)));
    return handled;
  }
  lumaro::platform::Accessibility& accessibility = accessibility_;
  if (accessibility.isProcessTrusted()) {
    if (port_.performExternalConfiguredAction(chosen)) {
      lumaro::writeLog("CHROMECAST ACTION phase=completed result=dispatched " + head +
                       " action=" + actionText);
      return true;
    }
    lumaro::writeLog("CHROMECAST ACTION phase=failed result=submission_failed " + head +
                     " action=" + actionText);
    return false;
  }
  accessibility.isProcessTrustedWithPrompt();
  lumaro::writeLog("CHROMECAST ACTION phase=failed result=accessibility_required " + head);
  return false;
}

// ---- Reconnect and the HCI button channel ----

void ChromecastRemote::reconnect() {
  ChromecastBluetoothBridge& bridge = feature().feature();
  if (bridge.stopping()) {
    return;
  }
  if (bridge.enabled()) {
    bridge.stop();
  }
  bridge.rejected().clear();
  bridge.start();
}

void ChromecastRemote::setK4HCIEnabled(bool enabled) {
  if (preferences_.chromecastHCIButtonsEnabled.get() == enabled) {
    return;
  }
  preferences_.chromecastHCIButtonsEnabled = enabled;
  refreshK4HCIAvailability(std::nullopt);
  if (enabled && preferences_.chromecastHCIButtonsEnabled.get() && canUseK4HCI() &&
      !feature().hciRequested) {
    authorizeK4HCI(port_.currentHIDPermissions());
  }
}

void ChromecastRemote::authorizeK4HCI(const std::optional<HIDPermissionSnapshot>& permissions) {
  ChromecastFeatureIntegration& chromecast = feature();
  if (!preferences_.chromecastHCIButtonsEnabled.get() || !canUseK4HCI() ||
      chromecast.hciRequested) {
    return;
  }
  const HIDPermissionSnapshot granted = permissions ? *permissions : port_.currentHIDPermissions();
  if (!granted.inputMonitoringGranted || !granted.accessibilityGranted) {
    updateK4HCIStatus(K4T4THCIStatus::permissionRequired);
    return;
  }
  if (published_.isStreaming.get() || port_.voiceBusy()) {
    updateK4HCIStatus(K4T4THCIStatus::audioBusy);
    return;
  }
  startupAuthorization_.attempted = true;
  forgetButtonReadiness();
  resetButtonState("diagnostic_channel_started");
  ChromecastBluetoothBridge& bridge = chromecast.feature();
  if (chromecast.hasK4HCICandidate() && bridge.supportsHCIButtonChannel() &&
      !chromecast.hciRequested && !chromecast.hciSuspended) {
    chromecast.hciRequested = true;
    chromecast.k4HCI().start();
    chromecast.refreshHCIIdentity(bridge.status());
  }
}

}  // namespace kestrune
