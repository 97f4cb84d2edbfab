#include "Kestrune/settings_window/views/ConnectionPagePresenter.h"

#include <algorithm>
#include <variant>

#include "Foundation/Log.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/AudioDevicePolicies.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsAudioCoordinator.h"
#include "Kestrune/settings_window/SettingsChromecastCoordinator.h"
#include "Kestrune/settings_window/SettingsConnectionCoordinator.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;
using Phase = MacMicrophoneSessionState::Phase;

const AudioDeviceInfo* deviceWithUID(const std::vector<AudioDeviceInfo>& devices,
                                     const std::string& uid) {
  const auto found = std::ranges::find(devices, uid, &AudioDeviceInfo::uid);
  return found == devices.end() ? nullptr : &*found;
}

bool failsWithPermission(const MacMicrophoneSessionState& state) {
  if (state.phase() != Phase::failed) {
    return false;
  }
  const MacMicrophoneFailure failure = state.failure();
  return failure == MacMicrophoneFailure::permission ||
         failure == MacMicrophoneFailure::accessibility ||
         failure == MacMicrophoneFailure::inputMonitoring;
}

}  // namespace

std::string_view macMicrophonePrivacyAnchor(const MacMicrophoneSessionState& state) {
  if (state == MacMicrophoneSessionState::failed(MacMicrophoneFailure::permission)) {
    return "Privacy_Microphone";
  }
  if (state == MacMicrophoneSessionState::failed(MacMicrophoneFailure::inputMonitoring)) {
    return "Privacy_ListenEvent";
  }
  return "Privacy_Accessibility";
}

ChromecastVoiceMode shownChromecastVoiceMode(ChromecastVoiceMode stored,
                                             const std::vector<ChromecastVoiceMode>& offered) {
  return std::ranges::find(offered, stored) != offered.end() ? stored : ChromecastVoiceMode::hold;
}

ChromecastCardPresentation chromecastCard(const ChromecastLinkStatus& status) {
  const bool connected = std::holds_alternative<ChromecastLinkStatus::Connected>(status.value);
  return {status.localizationKey(),
          ColorSpec::system(connected ? SystemColor::green : SystemColor::orange)};
}

bool showsChromecastCard(std::optional<bool> hidIsPresent, const ChromecastLinkStatus& status) {
  return hidIsPresent == true ||
         std::holds_alternative<ChromecastLinkStatus::Connected>(status.value);
}

std::string voiceKeyWarningMessageKey(ConnectionVoiceKeyWarning warning) {
  switch (warning) {
    case ConnectionVoiceKeyWarning::karabiner:
      return "connection.voice_key_compatibility.karabiner_detail";
    case ConnectionVoiceKeyWarning::otherInputTool:
      return "connection.voice_key_compatibility.other_detail";
  }
  return "connection.voice_key_compatibility.other_detail";
}

ConnectionPagePresenter::ConnectionPagePresenter(SettingsView& view)
    : view_(view),
      coordinator_(view.services().coordinator),
      settings_(view.services().settings),
      texts_(view.services().texts) {}

// ---- The Mac microphone ----

MacMicrophoneControlsPresentation ConnectionPagePresenter::macMicrophoneControls() const {
  const std::vector<AudioDeviceInfo> devices = coordinator_.audio.macMicrophoneDevices();
  const MacMicrophoneSessionState state = coordinator_.audio.macMicrophoneState();
  const bool enabled = coordinator_.audio.macMicrophoneEnabled();
  const AudioDeviceInfo* stored = deviceWithUID(devices, settings_.macMicrophoneInputUID.get());

  MacMicrophoneControlsPresentation controls;
  if (devices.empty()) {
    controls.inputEntries.push_back({texts_.text("audio.mac_microphone.none"), ""});
  }
  for (const AudioDeviceInfo& device : devices) {
    controls.inputEntries.push_back({device.name, device.uid});
  }
  controls.shownInput = stored != nullptr ? stored->uid
                        : devices.empty() ? std::string()
                                          : devices.front().uid;
  controls.inputPickerDisabled = devices.empty() || enabled;
  controls.inputTooltip = stored != nullptr ? stored->name : std::string();

  const Phase phase = state.phase();
  const bool shownPhase = phase == Phase::armed || phase == Phase::preparing ||
                          phase == Phase::recording || phase == Phase::stopping;
  controls.indicatorKey = shownPhase ? state.statusKey() : "audio.mac_microphone.idle";
  controls.indicatorColor =
      ColorSpec::system(phase == Phase::recording ? SystemColor::green : SystemColor::secondary);
  if (phase == Phase::failed) {
    controls.failureKey = state.statusKey();
  }
  controls.offersOpenSettings = failsWithPermission(state);
  if (coordinator_.audio.macMicrophoneSelectedDevice()) {
    controls.armButton = MacMicrophoneArmButton{
        .title = coordinator_.audio.macMicrophoneButtonTitle(texts_),
        .titleColor = ColorSpec::system(enabled ? SystemColor::red : SystemColor::primary),
        .disabled = phase == Phase::stopping,
    };
  }
  controls.voiceKeyKey = localizationKey(settings_.voiceKeyMode.get());
  controls.gestureKey = coordinator_.audio.macMicrophoneVoiceGesture() == VoiceGestureMode::toggle
                            ? "audio.mac_microphone.voice_toggle"
                            : "audio.mac_microphone.voice_hold";
  return controls;
}

void ConnectionPagePresenter::macMicrophoneInputChosen(const std::string& uid) const {
  coordinator_.audio.selectMacMicrophoneInput(uid);
}

void ConnectionPagePresenter::macMicrophoneArmPressed() const {
  view_.endMacMicrophoneShortcutCapture();
  coordinator_.audio.toggleMacMicrophone(MacMicrophoneEntry::connectionPage);
}

void ConnectionPagePresenter::macMicrophoneOpenSettingsPressed() const {
  coordinator_.audio.openPrivacyPane(
      macMicrophonePrivacyAnchor(coordinator_.audio.macMicrophoneState()));
}

// ---- The audio panel ----

AudioPanelPresentation ConnectionPagePresenter::audioPanel() const {
  const std::vector<AudioDeviceInfo> devices = coordinator_.audio.audioDevices();
  const std::string& stored = settings_.selectedAudioDeviceUID.get();

  AudioPanelPresentation panel;
  panel.outputEntries.push_back({texts_.text("audio.output.disabled"), ""});
  for (const AudioDeviceInfo& device : devices) {
    panel.outputEntries.push_back({device.name, device.uid});
  }
  if (stored.empty() || deviceWithUID(devices, stored) != nullptr) {
    panel.shownOutput = stored;
  }
  panel.outputPickerDisabled =
      isMacMicrophoneSessionRunning(coordinator_.audio.macMicrophoneState());
  panel.showsCompatibilityNotice = !VoiceOutputDevicePolicy::hasCompatibleDevice(devices);
  panel.statusText = texts_.resolved(coordinator_.audio.audioStatus());
  return panel;
}

void ConnectionPagePresenter::outputDeviceChosen(const std::string& uid) const {
  settings_.selectedAudioDeviceUID = uid;
  coordinator_.audio.applyAudioSettings(kAudioSettingsReason);
}

void ConnectionPagePresenter::outputVolumeChanged(double percent) const {
  coordinator_.audio.updateOutputVolumePercent(percent);
}

void ConnectionPagePresenter::refreshDevicesPressed() const {
  coordinator_.audio.refreshAudioDevices();
}

void ConnectionPagePresenter::installGuidePressed() const {
  coordinator_.audio.openDoubaoDriverInstructions(texts_);
}

// ---- The Chromecast remote ----

ChromecastVoiceModePresentation ConnectionPagePresenter::chromecastVoiceMode() const {
  ChromecastVoiceModePresentation control;
  if (coordinator_.chromecast.selectedRemoteSupportsToggleVoice()) {
    control.modes.push_back(ChromecastVoiceMode::toggle);
  }
  control.modes.push_back(ChromecastVoiceMode::hold);
  control.shown = shownChromecastVoiceMode(settings_.chromecastVoiceMode.get(), control.modes);
  control.disabled = !settings_.chromecastEnabled.get();
  return control;
}

void ConnectionPagePresenter::chromecastVoiceModeChosen(ChromecastVoiceMode mode) const {
  settings_.chromecastVoiceMode = mode;
  coordinator_.chromecast.syncChromecastRuntimeState();
}

ChromecastCardPresentation ConnectionPagePresenter::chromecastCard() const {
  return kestrune::chromecastCard(coordinator_.chromecast.chromecastStatus());
}

void ConnectionPagePresenter::reconnectChromecastPressed() const {
  coordinator_.chromecast.reconnectChromecast();
}

// ---- The page ----

ConnectionPagePresentation ConnectionPagePresenter::page() const {
  ConnectionPagePresentation page;
  if (const auto warning = coordinator_.connection.voiceKeyCompatibilityWarning()) {
    page.warningMessageKey = voiceKeyWarningMessageKey(*warning);
  }
  page.showsChromecastCard = showsChromecastCard(coordinator_.chromecast.chromecastHIDIsPresent(),
                                                 coordinator_.chromecast.chromecastStatus());
  return page;
}

void ConnectionPagePresenter::recheckPressed() const {
  if (!coordinator_.connection.isStarted() || coordinator_.connection.isStreaming().get()) {
    return;
  }
  lumaro::writeLog(std::string(kRecheckLogLine));
  coordinator_.window.applyHIDSettings(true, true);
  coordinator_.connection.refreshVoiceKeyCompatibilityWarning();
}

void ConnectionPagePresenter::appeared() const {
  if (coordinator_.connection.isStarted()) {
    coordinator_.connection.refreshBluetoothDiscovery(false);
  }
  coordinator_.connection.refreshVoiceKeyCompatibilityWarning();
}

}  // namespace kestrune
