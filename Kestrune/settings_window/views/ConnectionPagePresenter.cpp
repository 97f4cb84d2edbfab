#include "Kestrune/settings_window/views/ConnectionPagePresenter.h"

#include <algorithm>
#include <variant>

#include "Foundation/Log.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/AudioDevicePolicies.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "Kestrune/settings_window/ports/ConnectionPageRecords.h"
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

ConnectionPagePresenter::ConnectionPagePresenter(const ConnectionPagePorts& ports)
    : source_(ports.source), requests_(ports.requests), texts_(ports.texts) {}

// ---- The Mac microphone ----

MacMicrophoneControlsPresentation ConnectionPagePresenter::macMicrophoneControls() const {
  const std::vector<AudioDeviceInfo> devices = source_.macMicrophoneDevices();
  const MacMicrophoneSessionState state = source_.macMicrophoneState();
  const bool enabled = source_.macMicrophoneEnabled();
  const AudioDeviceInfo* stored = deviceWithUID(devices, source_.macMicrophoneInputUID());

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
  if (source_.macMicrophoneHasSelectedDevice()) {
    controls.armButton = MacMicrophoneArmButton{
        .title = source_.macMicrophoneButtonTitle(),
        .titleColor = ColorSpec::system(enabled ? SystemColor::red : SystemColor::primary),
        .disabled = phase == Phase::stopping,
    };
  }
  controls.voiceKeyKey = localizationKey(source_.voiceKeyMode());
  controls.gestureKey = source_.macMicrophoneVoiceGesture() == VoiceGestureMode::toggle
                            ? "audio.mac_microphone.voice_toggle"
                            : "audio.mac_microphone.voice_hold";
  return controls;
}

void ConnectionPagePresenter::macMicrophoneInputChosen(const std::string& uid) const {
  requests_.selectMacMicrophoneInput(uid);
}

void ConnectionPagePresenter::macMicrophoneArmPressed() const {
  requests_.toggleMacMicrophone();
}

void ConnectionPagePresenter::macMicrophoneOpenSettingsPressed() const {
  requests_.openPrivacyPane(macMicrophonePrivacyAnchor(source_.macMicrophoneState()));
}

// ---- The audio panel ----

AudioPanelPresentation ConnectionPagePresenter::audioPanel() const {
  const std::vector<AudioDeviceInfo> devices = source_.audioDevices();
  const std::string stored = source_.selectedAudioDeviceUID();

  AudioPanelPresentation panel;
  panel.outputEntries.push_back({texts_.text("audio.output.disabled"), ""});
  for (const AudioDeviceInfo& device : devices) {
    panel.outputEntries.push_back({device.name, device.uid});
  }
  if (stored.empty() || deviceWithUID(devices, stored) != nullptr) {
    panel.shownOutput = stored;
  }
  panel.outputPickerDisabled = isMacMicrophoneSessionRunning(source_.macMicrophoneState());
  panel.showsCompatibilityNotice = !VoiceOutputDevicePolicy::hasCompatibleDevice(devices);
  panel.statusText = texts_.resolved(source_.audioStatus());
  return panel;
}

void ConnectionPagePresenter::outputDeviceChosen(const std::string& uid) const {
  requests_.selectOutputDevice(uid);
}

void ConnectionPagePresenter::outputVolumeChanged(double percent) const {
  requests_.setOutputVolumePercent(percent);
}

void ConnectionPagePresenter::refreshDevicesPressed() const {
  requests_.refreshAudioDevices();
}

void ConnectionPagePresenter::installGuidePressed() const {
  requests_.openInstallGuide();
}

// ---- The Chromecast remote ----

ChromecastVoiceModePresentation ConnectionPagePresenter::chromecastVoiceMode() const {
  ChromecastVoiceModePresentation control;
  if (source_.selectedRemoteSupportsToggleVoice()) {
    control.modes.push_back(ChromecastVoiceMode::toggle);
  }
  control.modes.push_back(ChromecastVoiceMode::hold);
  control.shown = shownChromecastVoiceMode(source_.chromecastVoiceMode(), control.modes);
  control.disabled = !source_.chromecastEnabled();
  return control;
}

void ConnectionPagePresenter::chromecastVoiceModeChosen(ChromecastVoiceMode mode) const {
  requests_.chooseChromecastVoiceMode(mode);
}

ChromecastCardPresentation ConnectionPagePresenter::chromecastCard() const {
  return kestrune::chromecastCard(source_.chromecastStatus());
}

void ConnectionPagePresenter::reconnectChromecastPressed() const {
  requests_.reconnectChromecast();
}

// ---- The page ----

ConnectionPagePresentation ConnectionPagePresenter::page() const {
  ConnectionPagePresentation page;
  if (const auto warning = source_.voiceKeyCompatibilityWarning()) {
    page.warningMessageKey = voiceKeyWarningMessageKey(*warning);
  }
  page.showsChromecastCard =
      showsChromecastCard(source_.chromecastHIDIsPresent(), source_.chromecastStatus());
  return page;
}

void ConnectionPagePresenter::recheckPressed() const {
  if (!source_.isStarted() || source_.isStreaming()) {
    return;
  }
  lumaro::writeLog(std::string(kRecheckLogLine));
  requests_.recheckVoiceKeyCompatibility();
}

void ConnectionPagePresenter::appeared() const {
  if (source_.isStarted()) {
    requests_.refreshBluetoothDiscovery();
  }
  requests_.refreshVoiceKeyCompatibilityWarning();
}

}  // namespace kestrune
