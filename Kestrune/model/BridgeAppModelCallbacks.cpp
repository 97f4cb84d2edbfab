// The coordinator's callbacks on the collaborators it owns and on the settings, installed at the
// end of its construction in their fixed order; the Siri Remote facade; and the audio-recovery
// requests, which may come from any thread.

#include "Kestrune/model/BridgeAppModel.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/model/AudioPathRecords.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/siri_remote/SiriRemoteFeatureIntegration.h"
#include "Platform/audio/AudioHardware.h"

namespace kestrune {

void BridgeAppModel::installCallbacks() {
  // 2. The application switcher's logger was given to it when it was made.
  // 3.
  interactionModeChanges_ = settings().interactionModeChanged().connect(
      [this](const std::optional<lumaro::Uuid>& profile) {
        buttonRoad_->cancelButtonMappingInteractions(profile, true, "mapping_changed");
      });
  dependencies_.macroFeature.attachBindings(settings(), [](std::optional<lumaro::Uuid>) {});
  // 5. The output's own engine changes reach the audio path, which installed it when it was made.

  // 6 to 17, on the Chromecast remote's facade, which it makes here.
  chromecastRemote_->installCallbacks();

  // 18 to 47: the companion remotes' endpoints report to the listeners they were made with.
  // 48 and 49.
  recordingsAndTranscripts_->followSwitches();
}

SiriRemoteFeatureIntegration& BridgeAppModel::siriRemoteFeature() {
  if (!siriRemoteFeature_) {
    siriRemoteFeature_ = dependencies_.makeSiriRemoteFeature();
  }
  return *siriRemoteFeature_;
}

RemoteVoiceCapabilities BridgeAppModel::selectedRemoteVoiceCapabilities() const {
  const std::optional<RemoteDeviceProfile> profile = settings().selectedRemoteProfile();
  if (!profile) {
    return {};
  }
  if (profile->model == XiaomiRemoteModel::chromecastVoiceRemote) {
    const ChromecastDeclaredCapabilities declared =
        published_->chromecastDeclaredCapabilities.get();
    return {
        .supportsToggleVoice = declared.contains(ChromecastDeclaredCapabilities::toggleVoice),
        .hasTouchSurface = declared.contains(ChromecastDeclaredCapabilities::touchSurface),
    };
  }
  if (isAppleSiriRemote(profile->model)) {
    const SiriRemoteDeclaredCapabilities declared = published_->siriDeclaredCapabilities.get();
    return {
        .supportsToggleVoice = false,
        .hasTouchSurface =
            declared.isEmpty() || declared.contains(SiriRemoteDeclaredCapabilities(2)),
    };
  }
  return {};
}

}  // namespace kestrune
