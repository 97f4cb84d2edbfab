// The settings screenshot fixtures: canned coordinator and settings state that lets the ordinary
// views show a chosen situation without hardware. Nothing here acts unless the process was
// started for the settings screenshots.

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModelRoles.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

namespace {

constexpr std::string_view kScreenshotFolderVariable = "KESTRUNE_SETTINGS_SCREENSHOT_DIR";
constexpr std::string_view kScreenshotActiveControlVariable =
    "KESTRUNE_SETTINGS_SCREENSHOT_ACTIVE_CONTROL";
constexpr std::string_view kScreenshotOutputName = "Lumaro";

LocalizedMessage fixtureMessage(std::string key) {
  return LocalizedMessage{std::move(key), {}};
}

LocalizedMessage currentFormatMessage() {
  return LocalizedMessage{"audio.output.current_format", {std::string(kScreenshotOutputName)}};
}

AudioDeviceInfo fixtureDevice(std::string uid, std::string name) {
  AudioDeviceInfo device;
  device.uid = std::move(uid);
  device.name = std::move(name);
  return device;
}

// The screenshot output selected and shown ready, and the voice key shown ready beside it.
void showFixtureOutputAndVoiceKeyReady(const BridgeAppModelRoles& roles,
                                       VoiceAudioSettingsStore& voiceAudio) {
  voiceAudio.selectedAudioDeviceUID = "screenshot-output";
  roles.audioPath.showScreenshotOutputs(
      std::vector<AudioDeviceInfo>{
          fixtureDevice("screenshot-output", std::string(kScreenshotOutputName))},
      currentFormatMessage());
  roles.voiceRoad.showVoiceShortcutStatus(fixtureMessage("connection.history.voice_key_ready"));
  roles.audioPath.showScreenshotOutputReady();
}

}  // namespace

void BridgeAppModel::configureSettingsScreenshotDefaults() {
  const auto& process = assembly_->dependencies().process;
  if (!process.variable(kScreenshotFolderVariable)) {
    return;
  }
  assembly_->roles().bluetoothRemotes.showScreenshotSiriComponentInstalled(true);
  const std::optional<std::string> control = process.variable(kScreenshotActiveControlVariable);
  if (!control) {
    return;
  }
  if (const auto chromecastControl = lumaro::fromRaw<ChromecastRemoteControl>(*control)) {
    assembly_->roles().chromecastRemote.showScreenshotActiveControls(
        std::set<std::string>{std::string(lumaro::toRaw(*chromecastControl))});
  }
  if (const auto button = lumaro::fromRaw<RemoteButton>(*control)) {
    assembly_->roles().buttonRoad.showScreenshotActiveButtons(std::set<RemoteButton>{*button});
  }
}

void BridgeAppModel::configureMacMicrophoneForSettingsScreenshot(std::string_view state) {
  if (!assembly_->dependencies().process.variable(kScreenshotFolderVariable)) {
    return;
  }
  const bool english = settings().preferences().applicationLanguage.get() == AppLanguage::english;
  assembly_->roles().audioPath.showScreenshotMicrophoneInputs(std::vector<AudioDeviceInfo>{
      fixtureDevice("screenshot-mic", english ? "MacBook Pro Microphone" : "MacBook Pro 麦克风")});
  settings().voiceAudio().macMicrophoneInputUID = "screenshot-mic";
  settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
  assembly_->roles().audioPath.showScreenshotOutputs(
      std::vector<AudioDeviceInfo>{
          fixtureDevice("Dunsalo2ch_UID", std::string(kScreenshotOutputName))},
      currentFormatMessage());
  if (state == "armed") {
    assembly_->roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::armed(),
                                                              true);
  } else if (state == "recording") {
    assembly_->roles().macMicrophoneFront.showScreenshotState(
        MacMicrophoneSessionState::recording(), true);
  } else if (state == "preparing") {
    assembly_->roles().macMicrophoneFront.showScreenshotState(
        MacMicrophoneSessionState::preparing(), false);
  } else if (state == "stopping") {
    assembly_->roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::stopping(),
                                                              false);
  } else if (state == "permission") {
    assembly_->roles().macMicrophoneFront.showScreenshotState(
        MacMicrophoneSessionState::failed(MacMicrophoneFailure::permission), false);
  } else if (state == "no_device") {
    assembly_->roles().audioPath.showScreenshotMicrophoneInputs(std::vector<AudioDeviceInfo>{});
    settings().voiceAudio().macMicrophoneInputUID = "";
    assembly_->roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::idle(),
                                                              false);
  } else {
    assembly_->roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::idle(),
                                                              false);
  }
}

void BridgeAppModel::configureVoiceOutputForSettingsScreenshot(std::string_view state) {
  if (!assembly_->dependencies().process.variable(kScreenshotFolderVariable)) {
    return;
  }
  const bool english = settings().preferences().applicationLanguage.get() == AppLanguage::english;
  if (state == "missing") {
    settings().voiceAudio().selectedAudioDeviceUID = "";
    assembly_->roles().audioPath.showScreenshotOutputs(
        std::vector<AudioDeviceInfo>{
            fixtureDevice("screenshot-speaker", english ? "Mac Speakers" : "Mac 扬声器")},
        fixtureMessage("audio.output.none_selected"));
  } else if (state == "compatible") {
    settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    assembly_->roles().audioPath.showScreenshotOutputs(
        std::vector<AudioDeviceInfo>{
            fixtureDevice("Dunsalo2ch_UID", std::string(kScreenshotOutputName))},
        currentFormatMessage());
  }
}

void BridgeAppModel::configureRemoteRecoveryForSettingsScreenshot(std::string_view state) {
  if (!assembly_->dependencies().process.variable(kScreenshotFolderVariable)) {
    return;
  }
  const lumaro::Uuid a = settings().profiles().registerBluetoothRemote(
      lumaro::platform::randomUuid(assembly_->dependencies().random));
  const lumaro::Uuid b = settings().profiles().registerBluetoothRemote(
      lumaro::platform::randomUuid(assembly_->dependencies().random));
  settings().profiles().updateRemoteProfileModel(a, XiaomiRemoteModel::rc003);
  settings().profiles().updateRemoteProfileModel(b, XiaomiRemoteModel::rc001);
  selectRemoteProfile(a);
  assembly_->roles().bluetoothRemotes.showScreenshotTelemetry(
      std::map<lumaro::Uuid, std::string>{{a, "客厅遥控器"}, {b, "书房遥控器"}},
      std::map<lumaro::Uuid, int>{{a, 81}}, std::nullopt);
  const bool unreachable = state == "offline" || state == "bluetooth" || state == "permission";
  RemoteConnectionRecoveryStatus recovery = RemoteConnectionRecoveryStatus::waiting;
  if (state == "failed") {
    recovery = RemoteConnectionRecoveryStatus::notFound;
  } else if (state == "paused") {
    recovery = RemoteConnectionRecoveryStatus::paused;
  } else if (state == "recovering") {
    recovery = RemoteConnectionRecoveryStatus::recovering;
  }
  std::map<lumaro::Uuid, RemoteConnectionRecoveryStatus> recoveries{{b, recovery}};
  if (unreachable) {
    recoveries[a] = RemoteConnectionRecoveryStatus::waiting;
  }
  assembly_->roles().bluetoothRemotes.showScreenshotRecoveryStates(std::move(recoveries));
  assembly_->roles().bluetoothRemotes.showScreenshotConnection(
      unreachable ? std::set<lumaro::Uuid>{} : std::set<lumaro::Uuid>{a},
      fixtureMessage(unreachable ? "connection.history.empty"
                                 : "connection.status.connected_to_device"));
  assembly_->roles().voiceRoad.showVoiceShortcutStatus(
      fixtureMessage("connection.history.voice_key_ready"));
  if (state == "bluetooth") {
    assembly_->roles().bluetoothRemotes.showScreenshotBluetoothConnectionBlock(
        fixtureMessage("bluetooth.status.off"));
  } else if (state == "permission") {
    assembly_->roles().bluetoothRemotes.showScreenshotBluetoothConnectionBlock(
        fixtureMessage("bluetooth.status.permission_denied"));
  }
}

void BridgeAppModel::configureUnifiedRemoteCardsForSettingsScreenshot(std::string_view scenario) {
  if (!assembly_->dependencies().process.variable(kScreenshotFolderVariable)) {
    return;
  }
  const lumaro::Uuid x = settings().profiles().registerBluetoothRemote(
      lumaro::platform::randomUuid(assembly_->dependencies().random));
  settings().profiles().updateRemoteProfileModel(x, XiaomiRemoteModel::rc003);
  settings().profiles().bindHIDFingerprint("settings-unified-xiaomi", x);
  const lumaro::Uuid s = settings().profiles().registerHIDRemote("settings-unified-apple");
  settings().profiles().updateRemoteProfileModel(s, XiaomiRemoteModel::appleSiriRemoteA2540);
  const lumaro::Uuid c = settings().profiles().registerChromecastRemote();
  assembly_->roles().bluetoothRemotes.showScreenshotTelemetry(
      std::map<lumaro::Uuid, std::string>{
          {x, "客厅遥控器"}, {s, "电视遥控器"}, {c, "影音室遥控器"}},
      std::map<lumaro::Uuid, int>{{x, 81}, {s, 73}},
      std::map<lumaro::Uuid, RemotePowerState>{
          {x, scenario == "charging" ? RemotePowerState::charging : RemotePowerState::onBattery}});
  assembly_->roles().bluetoothRemotes.showScreenshotSiriActivationNeeded(scenario == "activation");
  settings().preferences().siriRemoteEnabled = scenario != "activation";
  const lumaro::Uuid focus = scenario.starts_with("apple") || scenario == "member" ? s : x;
  const bool connected = scenario != "offline" && scenario != "activation";
  // Selected first: a selection presents the remotes afresh from the bridges, which this canned
  // state has none of.
  selectRemoteProfile(focus);
  RemoteDeviceCardStatus status = RemoteDeviceCardStatus::connected;
  if (scenario == "buttons") {
    status = RemoteDeviceCardStatus::buttonsFailed;
  } else if (scenario == "voice" || scenario == "apple-voice") {
    status = RemoteDeviceCardStatus::voiceFailed;
  } else if (scenario == "device") {
    status = RemoteDeviceCardStatus::deviceFailed;
  } else if (scenario == "checking") {
    status = RemoteDeviceCardStatus::checking;
  } else if (scenario == "confirming" || scenario == "verifying") {
    status = RemoteDeviceCardStatus::confirming;
  }
  std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> displayOverrides;
  if (scenario == "verifying" && connected) {
    displayOverrides[focus] = RemoteDeviceCardStatusDisplay{
        .status = RemoteDeviceCardStatus::connected, .isVerifying = true};
  }
  assembly_->roles().bluetoothRemotes.showScreenshotCardStatuses(
      {{focus, connected ? status : RemoteDeviceCardStatus::disconnected}},
      std::move(displayOverrides));
  assembly_->roles().bluetoothRemotes.showScreenshotConnection(
      connected ? std::set<lumaro::Uuid>{focus} : std::set<lumaro::Uuid>{},
      fixtureMessage(connected ? "common.status.connected" : "connection.history.empty"));
  showFixtureOutputAndVoiceKeyReady(assembly_->roles(), settings().voiceAudio());
}

void BridgeAppModel::configureAppleRemoteComponentEntryForSettingsScreenshot(
    std::string_view state) {
  if (!assembly_->dependencies().process.variable(kScreenshotFolderVariable)) {
    return;
  }
  const lumaro::Uuid r = settings().profiles().registerBluetoothRemote(
      lumaro::platform::randomUuid(assembly_->dependencies().random));
  settings().profiles().updateRemoteProfileModel(r, XiaomiRemoteModel::rc003);
  settings().profiles().bindHIDFingerprint("settings-component-entry-xiaomi", r);
  const bool english = settings().preferences().applicationLanguage.get() == AppLanguage::english;
  assembly_->roles().bluetoothRemotes.showScreenshotTelemetry(
      std::map<lumaro::Uuid, std::string>{{r, english ? "Living Room Remote" : "客厅遥控器"}},
      std::map<lumaro::Uuid, int>{{r, 81}},
      std::map<lumaro::Uuid, RemotePowerState>{{r, RemotePowerState::onBattery}});
  assembly_->roles().bluetoothRemotes.showScreenshotSiriComponentInstalled(state == "installed");
  settings().preferences().siriRemoteEnabled = false;
  selectRemoteProfile(r);
  assembly_->roles().bluetoothRemotes.showScreenshotConnection(
      std::set<lumaro::Uuid>{}, fixtureMessage("connection.history.empty"));
  showFixtureOutputAndVoiceKeyReady(assembly_->roles(), settings().voiceAudio());
}

}  // namespace kestrune
