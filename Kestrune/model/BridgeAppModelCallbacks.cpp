// The coordinator's callbacks on the collaborators it owns and on the settings, installed at the
// end of its construction in their fixed order; the Chromecast and Siri Remote facades; and the
// audio-recovery requests, which may come from any thread.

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
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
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
  settings().onInteractionModeChanged =
      [this, alive = lifetime_.watch()](std::optional<lumaro::Uuid> profile) {
        if (alive) {
          buttonRoad_->cancelButtonMappingInteractions(profile, true, "mapping_changed");
        }
      };
  dependencies_.macroFeature.attachBindings(settings(), [](std::optional<lumaro::Uuid>) {});
  // 5. The output's own engine changes reach the audio path, which installed it when it was made.

  // 6 to 17, on the facade made here.
  ChromecastFeatureIntegration& chromecast = chromecastFeature();
  chromecast.onStatusChange = [this, alive = lifetime_.watch()](const ChromecastLinkStatus& s) {
    if (alive) {
      handleChromecastStatusChange(s);
    }
  };
  chromecast.onDeclaredCapabilitiesChange =
      [this, alive = lifetime_.watch()](ChromecastDeclaredCapabilities capabilities) {
        if (alive) {
          chromecastDeclaredCapabilitiesDidChange(capabilities);
        }
      };
  chromecast.onVoiceStart = [this, alive = lifetime_.watch()] {
    if (alive) {
      beginChromecastVoice();
    }
  };
  chromecast.onVoiceSustain = [alive = lifetime_.watch()] {
    if (alive) {
      lumaro::writeLog("CHROMECAST VOICE phase=sustain result=no_visible_change");
    }
  };
  chromecast.onVoiceStop = [this, alive = lifetime_.watch()](const ChromecastVoiceEndReason& r) {
    if (alive) {
      endChromecastVoice(r);
    }
  };
  chromecast.onSamples = [this, alive = lifetime_.watch()](std::span<const std::int16_t> samples,
                                                           std::int64_t /*count*/) {
    if (alive) {
      receiveChromecastAudio(samples);
    }
  };
  // 12 and 13, on the facade and on its HID monitor alike.
  const ChromecastPrepareNativeInput prepare =
      [this, alive = lifetime_.watch()](const std::vector<std::uint64_t>& sources) {
        return alive && buttonRoad_->chromecastNativeKeyMapper().prepare(sources);
      };
  const ChromecastRestoreNativeInput restore = [this, alive = lifetime_.watch()] {
    if (alive) {
      buttonRoad_->chromecastNativeKeyMapper().restore();
    }
  };
  chromecast.prepareNativeInput = prepare;
  chromecast.feature().hid().prepareNativeInput = prepare;
  chromecast.restoreNativeInput = restore;
  chromecast.feature().hid().restoreNativeInput = restore;
  chromecast.onControlEvent = [this,
                               alive = lifetime_.watch()](const ChromecastRemoteControlEvent& e) {
    if (alive) {
      handleChromecastControlEvent(e);
    }
  };
  chromecast.onHIDPresenceChange = [this, alive = lifetime_.watch()](bool present) {
    if (alive) {
      chromecastHIDPresenceDidChange(present);
    }
  };
  chromecast.onLog = [alive = lifetime_.watch()](std::string line) {
    if (alive) {
      lumaro::writeLog(std::move(line));
    }
  };
  chromecast.onK4HCIStatus = [this, alive = lifetime_.watch()](K4T4THCIStatus status) {
    if (alive) {
      updateK4HCIStatus(status);
    }
  };

  // 18 to 47.
  installCompanionCallbacks();
  // 48 and 49.
  followTranscriptAndRecordingSwitches();
}

ChromecastFeatureIntegration& BridgeAppModel::chromecastFeature() {
  if (!chromecastFeature_) {
    chromecastFeature_ = dependencies_.makeChromecastFeature();
  }
  return *chromecastFeature_;
}

SiriRemoteFeatureIntegration& BridgeAppModel::siriRemoteFeature() {
  if (!siriRemoteFeature_) {
    siriRemoteFeature_ = dependencies_.makeSiriRemoteFeature();
  }
  return *siriRemoteFeature_;
}

void BridgeAppModel::chromecastDeclaredCapabilitiesDidChange(
    ChromecastDeclaredCapabilities capabilities) {
  if (published_->chromecastDeclaredCapabilities.get() == capabilities) {
    return;
  }
  published_->chromecastDeclaredCapabilities = capabilities;
  audioPath_->reconcileClosedDisplayRemoteInput();
  lumaro::writeLog("CHROMECAST CAPABILITIES declared=" + capabilities.text());
  syncChromecastRuntimeState();
}

void BridgeAppModel::chromecastHIDPresenceDidChange(bool present) {
  objectWillChange_.emit();
  chromecast_->chromecastHIDIsPresent = present;
  if (present) {
    ensureChromecastProfile();
    refreshBluetoothPresentation();
  } else {
    forgetChromecastButtonReadiness();
    if (!std::holds_alternative<ChromecastLinkStatus::Connected>(
            published_->chromecastStatus->value)) {
      disconnectChromecastProfile("hid_unavailable");
    }
  }
  bluetoothRemotes_->logRemoteCardStatusChanges();
  lumaro::writeLog(std::string("CHROMECAST HID DEVICE present=") + (present ? "true" : "false"));
}

bool BridgeAppModel::canUseK4HCI() const {
  return lifecycle_->started && settings().chromecastEnabled.get() &&
         settings().customMappingEnabled.get() && !audioPath_->isSystemSuspended() &&
         chromecastFeature_ && chromecastFeature_->hasK4HCICandidate() &&
         chromecastFeature_->feature().supportsHCIButtonChannel();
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
