// The coordinator's members that belong to its audio path, each forwarding to it.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/audio_path/AudioPath.h"

namespace kestrune {

void BridgeAppModel::handleSystemAudioLifecycle(SystemAudioLifecycleEvent event) {
  assembly_->roles().audioPath.handleSystemAudioLifecycle(event);
}

void BridgeAppModel::applyAudioSettings(std::string reason, std::function<void(bool)> completion) {
  assembly_->roles().audioPath.applyAudioSettings(std::move(reason), std::move(completion));
}

void BridgeAppModel::updateOutputVolumePercent(double percent) {
  assembly_->roles().audioPath.updateOutputVolumePercent(percent);
}

void BridgeAppModel::refreshAudioDevices() {
  assembly_->roles().audioPath.refreshAudioDevices();
}

VirtualAudioOutputDiagnosticSnapshot BridgeAppModel::audioOutputDiagnosticSnapshot(
    std::optional<std::int64_t> deliveryGeneration) const {
  return assembly_->roles().audioPath.output().diagnosticSnapshot(deliveryGeneration);
}

}  // namespace kestrune
