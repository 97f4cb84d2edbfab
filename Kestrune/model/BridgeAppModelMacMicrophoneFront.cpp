// The coordinator's members that belong to its Mac-microphone front, each forwarding to it.

#include <optional>
#include <string>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"

namespace kestrune {

void BridgeAppModel::toggleMacMicrophone(MacMicrophoneEntry entry) {
  macMicrophoneFront_->toggle(entry);
}

std::string BridgeAppModel::macMicrophoneButtonTitle(const LocalizationStore& texts) const {
  return macMicrophoneFront_->buttonTitle(texts);
}

std::optional<AudioDeviceInfo> BridgeAppModel::macMicrophoneSelectedDevice() const {
  return macMicrophoneFront_->selectedDevice();
}

VoiceGestureMode BridgeAppModel::macMicrophoneVoiceGesture() const {
  return macMicrophoneFront_->voiceGesture();
}

void BridgeAppModel::selectMacMicrophoneInput(const std::string& uid) {
  macMicrophoneFront_->selectInput(uid);
}

bool BridgeAppModel::registerMacMicrophoneShortcutAgain() {
  return macMicrophoneFront_->registerShortcutAgain();
}

}  // namespace kestrune
