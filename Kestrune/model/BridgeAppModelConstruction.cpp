// The coordinator's construction over its assembly, the observable state and injected services
// it hands the windows, and what the voice-mode controls read of the selected remote.

#include "Kestrune/model/BridgeAppModel.h"

#include <optional>
#include <utility>

#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

BridgeAppModel::BridgeAppModel(BridgeAppModelDependencies dependencies)
    : BridgeAppModel(std::make_unique<CoordinatorAssembly>(std::move(dependencies))) {}

BridgeAppModel::BridgeAppModel(std::unique_ptr<CoordinatorAssembly> assembly)
    : assembly_(std::move(assembly)) {}

BridgeAppModel::~BridgeAppModel() = default;

const BridgeAppModelPublished& BridgeAppModel::published() const {
  return assembly_->published();
}

lumaro::Signal<>& BridgeAppModel::objectWillChange() {
  return assembly_->objectWillChange();
}

AppSettings& BridgeAppModel::settings() const {
  return assembly_->dependencies().settings;
}

PrivateFeatureIntegration& BridgeAppModel::privateFeature() const {
  return assembly_->dependencies().privateFeature;
}

MacroFeatureIntegration& BridgeAppModel::macroFeature() const {
  return assembly_->dependencies().macroFeature;
}

LocalFeatureSupport& BridgeAppModel::localFeatures() const {
  return assembly_->dependencies().localFeatures;
}

LoginItemService& BridgeAppModel::loginItemService() const {
  return assembly_->dependencies().loginItemService;
}

TranscriptArchiveStore& BridgeAppModel::transcriptArchiveStore() const {
  return assembly_->dependencies().transcriptArchiveStore;
}

RecordingAssetStore& BridgeAppModel::recordingAssetStore() const {
  return assembly_->dependencies().recordingAssetStore;
}

RemoteVoiceCapabilities BridgeAppModel::selectedRemoteVoiceCapabilities() const {
  const std::optional<RemoteDeviceProfile> profile = settings().profiles().selectedRemoteProfile();
  if (!profile) {
    return {};
  }
  const BridgeAppModelPublished& published = assembly_->published();
  if (profile->model == XiaomiRemoteModel::chromecastVoiceRemote) {
    const ChromecastDeclaredCapabilities declared = published.chromecastDeclaredCapabilities.get();
    return {
        .supportsToggleVoice = declared.contains(ChromecastDeclaredCapabilities::toggleVoice),
        .hasTouchSurface = declared.contains(ChromecastDeclaredCapabilities::touchSurface),
    };
  }
  if (isAppleSiriRemote(profile->model)) {
    const SiriRemoteDeclaredCapabilities declared = published.siriDeclaredCapabilities.get();
    return {
        .supportsToggleVoice = false,
        .hasTouchSurface =
            declared.isEmpty() || declared.contains(SiriRemoteDeclaredCapabilities(2)),
    };
  }
  return {};
}

}  // namespace kestrune
