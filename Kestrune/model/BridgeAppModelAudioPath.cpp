// The coordinator's members that belong to its audio path, each forwarding to it.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"

namespace kestrune {

void BridgeAppModel::handleSystemAudioLifecycle(SystemAudioLifecycleEvent event) {
  audioPath_->handleSystemAudioLifecycle(event);
}

void BridgeAppModel::applyAudioSettings(std::string reason, std::function<void(bool)> completion) {
  audioPath_->applyAudioSettings(std::move(reason), std::move(completion));
}

void BridgeAppModel::updateOutputVolumePercent(double percent) {
  audioPath_->updateOutputVolumePercent(percent);
}

void BridgeAppModel::refreshAudioDevices() {
  audioPath_->refreshAudioDevices();
}

VirtualAudioOutputDiagnosticSnapshot BridgeAppModel::audioOutputDiagnosticSnapshot(
    std::optional<std::int64_t> deliveryGeneration) const {
  return audioPath_->output().diagnosticSnapshot(deliveryGeneration);
}

}  // namespace kestrune
