// The coordinator's members that belong to its Mac-microphone front, each forwarding to it.

#include <optional>
#include <string>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"

namespace kestrune {

void BridgeAppModel::toggleMacMicrophone(MacMicrophoneEntry entry) {
  assembly_->roles().macMicrophoneFront.toggle(entry);
}

std::string BridgeAppModel::macMicrophoneButtonTitle(const LocalizationStore& texts) const {
  return assembly_->roles().macMicrophoneFront.buttonTitle(texts);
}

std::optional<AudioDeviceInfo> BridgeAppModel::macMicrophoneSelectedDevice() const {
  return assembly_->roles().macMicrophoneFront.selectedDevice();
}

VoiceGestureMode BridgeAppModel::macMicrophoneVoiceGesture() const {
  return assembly_->roles().macMicrophoneFront.voiceGesture();
}

void BridgeAppModel::selectMacMicrophoneInput(const std::string& uid) {
  assembly_->roles().macMicrophoneFront.selectInput(uid);
}

bool BridgeAppModel::registerMacMicrophoneShortcutAgain() {
  return assembly_->roles().macMicrophoneFront.registerShortcutAgain();
}

}  // namespace kestrune
