// The Mac microphone as a voice source: its chosen input, button title and voice gesture; the
// session controller the coordinator makes on first use, with the busy test, the preparation
// and capture it asks for, the stop of the capture, the drain of the voice already sent and the
// release of the output afterwards.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastVoiceState.h"
#include "Kestrune/model/state/CompanionVoiceState.h"
#include "Kestrune/model/state/MacMicrophoneFrontState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/MicrophoneAuthorization.h"

namespace kestrune {

std::optional<AudioDeviceInfo> BridgeAppModel::macMicrophoneSelectedDevice() const {
  return deviceWithUID(published_->macMicrophoneDevices.get(),
                       settings().macMicrophoneInputUID.get());
}

std::string BridgeAppModel::macMicrophoneButtonTitle(const LocalizationStore& texts) const {
  const std::optional<AudioDeviceInfo> input = macMicrophoneSelectedDevice();
  const std::string name = input ? input->name : texts.text("audio.mac_microphone.input");
  return texts.formatted(published_->macMicrophoneEnabled.get() ? "audio.mac_microphone.stop"
                                                                : "audio.mac_microphone.start",
                         {FormatArgument(name)});
}

VoiceGestureMode BridgeAppModel::macMicrophoneVoiceGesture() const {
  const AppSettings& current = settings();
  const std::optional<VoiceToolUserBinding>& binding = current.verifiedVoiceToolBinding.get();
  if (binding && binding->tool == current.onboardingVoiceTool.get() &&
      binding->shortcut == current.voiceKeyMode.get()) {
    return binding->gestureMode;
  }
  if (const std::optional<VoiceGestureMode> preferred = current.onboardingPreferredGesture.get()) {
    return *preferred;
  }
  if (current.voiceFnTapModeEnabled.get()) {
    return VoiceGestureMode::toggle;
  }
  return VoiceToolAdapterProfile::profile(current.onboardingVoiceTool.get())
      .defaultGesture.value_or(VoiceGestureMode::hold);
}

// Stores the input and makes it the system default input.
void BridgeAppModel::selectMacMicrophoneInput(const std::string& uid) {
  if (settings().macMicrophoneInputUID.get() == uid) {
    return;
  }
  settings().macMicrophoneInputUID = uid;
  const std::optional<AudioDeviceInfo> published =
      deviceWithUID(published_->macMicrophoneDevices.get(), uid);
  if (!published) {
    return;
  }
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  // The device's identifier may have changed since the list was published.
  const std::optional<AudioDeviceInfo> fresh =
      deviceWithUID(catalog.devicesLocked(lumaro::platform::AudioScope::input), uid);
  const auto written = dependencies_.platform.audioHardware.setDefaultDevice(
      lumaro::platform::AudioDefaultDevice::input, fresh.value_or(*published).id);
  lumaro::writeLog(std::string("MAC MICROPHONE INPUT phase=switch_requested result=") +
                   (written ? "applied" : "failed"));
}

MacMicrophoneSessionController& BridgeAppModel::macMicrophoneSession() {
  if (macMicrophoneSession_) {
    return *macMicrophoneSession_;
  }
  using FailureCompletion = MacMicrophoneSessionController::FailureCompletion;
  MacMicrophoneSessionController::Callbacks callbacks{
      .isBusy = [this, alive = lifetime_.watch()] { return !alive || isMacMicrophoneBusy(); },
      .prepare =
          [this, alive = lifetime_.watch()](FailureCompletion completion) {
            if (alive) {
              prepareMacMicrophone(std::move(completion));
            }
          },
      .startCapture =
          [this, alive = lifetime_.watch()](FailureCompletion completion) {
            if (alive) {
              startMacMicrophoneCapture(std::move(completion));
            }
          },
      .stopCapture =
          [this, alive = lifetime_.watch()](std::function<void()> completion) {
            if (!alive) {
              completion();
              return;
            }
            macMicrophoneCapture_->stop(std::move(completion));
          },
      .drain =
          [this, alive = lifetime_.watch()](std::function<void(bool)> completion) {
            if (!alive) {
              completion(true);
              return;
            }
            drainMacMicrophoneVoice(std::move(completion));
          },
      .finish =
          [this, alive = lifetime_.watch()] {
            if (alive) {
              audioPath_->releaseVirtualAudioOutputIfUnused("mac_microphone_stopped", false);
            }
          },
      .log = dependencies_.sharedLog,
  };
  macMicrophoneSession_ =
      std::make_unique<MacMicrophoneSessionController>(std::move(callbacks), mainQueue_, clock_);
  macMicrophoneSession_->onStateChange =
      [this, alive = lifetime_.watch()](const MacMicrophoneSessionState& state) {
        if (!alive || !macMicrophoneSession_) {
          return;
        }
        published_->macMicrophoneState = state;
        const bool enabled = macMicrophoneSession_->isEnabled();
        published_->macMicrophoneEnabled = enabled;
        if (!enabled) {
          macMicrophoneVoiceKeyMonitor_->stop();
        }
      };
  return *macMicrophoneSession_;
}

bool BridgeAppModel::isMacMicrophoneBusy() const {
  const CompanionVoiceState& companion = *companion_;
  if (published_->isStreaming.get() || published_->isPlayingTestTone.get() ||
      audioPath_->isSystemSuspended() || bluetoothVoice_->pendingBluetoothVoiceStartIdentifier ||
      siriRemote_->pendingAppleRemoteVoiceStart || chromecast_->pendingChromecastVoiceStart ||
      companion.pendingMobileVoiceStartSource || companion.mobileVoiceLifecycle.stoppingSource ||
      buttonRoad_->longRecordingRequested() || !voiceKey_->voiceKeyLatch.owners.empty()) {
    return true;
  }
  // The tap session is idle until it is first made.
  if (const VoiceFnTapSessionController* tap = voiceFnTapSession_.get()) {
    return !tap->phase().is<VoiceFnTapPhase::Idle>() || tap->functionKeyIsPressed() ||
           tap->suppressAudioUntilRemoteStop();
  }
  return false;
}

void BridgeAppModel::drainMacMicrophoneVoice(std::function<void(bool)> completion) {
  if (companion_->mobileVoiceLifecycle.activeSource != MobileVoiceSource::macMicrophone) {
    completion(true);
    return;
  }
  // Every drain the controller asks for is answered once: an earlier one still waiting is let
  // go as if nothing had drained, so that its waiter does not wait for ever; the controller
  // ignores the answer of an operation it has moved past.
  if (auto earlier = std::exchange(macMicrophone_->macMicrophoneDrainCompletion, nullptr)) {
    earlier(true);
  }
  macMicrophone_->macMicrophoneDrainCompletion = std::move(completion);
  stopPhoneVoice(MobileVoiceSource::macMicrophone, "voice_stop");
}

void BridgeAppModel::prepareMacMicrophone(
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  const std::uint64_t operationID = macMicrophoneSession().operationID();
  const VoiceKeyMode mode =
      macMicrophone_->macMicrophoneMonitoredMode.value_or(settings().voiceKeyMode.get());
  if (!macMicrophoneVoiceKeyMonitor_->start(mode)) {
    completion(MacMicrophoneFailure::inputMonitoring);
    return;
  }
  using lumaro::platform::MicrophoneAuthorizationStatus;
  lumaro::platform::MicrophoneAuthorization& authorization =
      dependencies_.platform.microphoneAuthorization;
  const MicrophoneAuthorizationStatus status = authorization.status();
  if (status != MicrophoneAuthorizationStatus::notDetermined) {
    continueMacMicrophonePreparation(status == MicrophoneAuthorizationStatus::authorized,
                                     operationID, std::move(completion));
    return;
  }
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID) +
                   " phase=permission_requested");
  // The answer may come on any thread; it continues on the main queue.
  lumaro::MainQueue& mainQueue = mainQueue_;
  authorization.requestAccess([this, alive = anyThreadWatch_, &mainQueue, operationID,
                               completion = std::move(completion)](bool granted) mutable {
    mainQueue.post(
        [this, alive, granted, operationID, completion = std::move(completion)]() mutable {
          if (alive) {
            continueMacMicrophonePreparation(granted, operationID, std::move(completion));
          }
        });
  });
}

void BridgeAppModel::continueMacMicrophonePreparation(
    bool accessGranted, std::uint64_t operationID,
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  // A late answer is ignored once another operation prepares; the session's own deadline ends
  // the attempt it belonged to.
  const auto stillPreparing = [this, operationID] {
    return macMicrophoneSession().operationID() == operationID &&
           published_->macMicrophoneState.get().phase() ==
               MacMicrophoneSessionState::Phase::preparing;
  };
  if (!stillPreparing()) {
    return;
  }
  if (!accessGranted) {
    completion(MacMicrophoneFailure::permission);
    return;
  }
  if (!macMicrophoneSelectedDevice()) {
    completion(MacMicrophoneFailure::inputUnavailable);
    return;
  }
  const std::optional<AudioDeviceInfo> output =
      deviceWithUID(published_->audioDevices.get(), settings().selectedAudioDeviceUID.get());
  if (!output || !isSupportedVirtualDevice(classify(*output))) {
    completion(MacMicrophoneFailure::outputUnavailable);
    return;
  }
  if (audioPath_->adoptReadyOutput()) {
    if (stillPreparing()) {
      completion(std::nullopt);
    }
    return;
  }
  lumaro::writeLog("AUDIO HEALTH stale reason=mac_microphone_audio_start state={" +
                   audioPath_->output().diagnosticState() + "}");
  audioPath_->configureVirtualAudioOutput(
      "mac_microphone_audio_start", [this, alive = lifetime_.watch(), stillPreparing,
                                     completion = std::move(completion)](bool ready) {
        if (alive && stillPreparing()) {
          completion(
              ready ? std::nullopt
                    : std::optional<MacMicrophoneFailure>(MacMicrophoneFailure::outputUnavailable));
        }
      });
}

void BridgeAppModel::startMacMicrophoneCapture(
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  std::optional<AudioDeviceInfo> input = macMicrophoneSelectedDevice();
  if (!input || published_->isStreaming.get() ||
      startPhoneVoice(MobileVoiceSource::macMicrophone) !=
          lumaro_mac_remote_core::RemoteVoiceStartResult::started) {
    completion(MacMicrophoneFailure::inputUnavailable);
    return;
  }
  const std::uint64_t operationID = macMicrophoneSession().operationID();
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID) +
                   " phase=route_ready voice_operation_id=" +
                   companion_->activeMobileVoiceOperationID.value_or("none") +
                   " mode=physical_voice_key voice_key_injection=none key_event_passthrough=true"
                   " target_activation=none target_response=unknown");
  macMicrophoneCapture_->start(
      std::move(*input), operationID,
      [this, alive = lifetime_.watch()](const MacMicrophoneCapture::Samples& samples) {
        if (!alive) {
          return;
        }
        macMicrophoneSession().observePCM(samples, clock_.uptime());
        receivePhoneAudio(samples, MobileVoiceSource::macMicrophone);
      },
      [this, alive = lifetime_.watch()](MacMicrophoneFailure failure) {
        if (alive) {
          macMicrophoneSession().stop(failure);
        }
      },
      std::move(completion));
}

}  // namespace kestrune
