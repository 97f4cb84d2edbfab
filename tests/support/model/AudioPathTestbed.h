#pragma once

// The coordinator's audio path alone, on the simulated host of a coordinator testbed and its
// virtual time: made of what the coordinator would make it of, over a recording fake of its port
// and published properties of its own, which a test sets as the other roles would. The test
// starts it and takes the stop's steps as the coordinator does.

#include <memory>
#include <utility>
#include <vector>

#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingAudioPathPort.h"

namespace kestrune::test {

class AudioPathTestbed {
 public:
  // The testbed outlives this one.
  explicit AudioPathTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  AudioPathTestbed(const AudioPathTestbed&) = delete;
  AudioPathTestbed& operator=(const AudioPathTestbed&) = delete;
  ~AudioPathTestbed() {
    path_.reset();
    bed_.workQueues().runDue();
    bed_.mainQueue().runDue();
  }

  // Makes the audio path (replacing one made before) with the first published outputs.
  AudioPath& make(std::vector<AudioDeviceInfo> initialDevices = {}) {
    path_.reset();
    BridgeAppModelDependencies dependencies = bed_.dependencies();
    diagnostics_ = std::make_unique<CoordinatorDiagnosticRecorder>(
        bed_.settings().voiceAudio(), bed_.settings().onboarding(), dependencies.random,
        dependencies.events);
    std::unique_ptr<lumaro::WorkQueue> engineQueue =
        dependencies.makeWorkQueue(VirtualAudioOutput::kEngineQueueLabel);
    auto output = std::make_unique<VirtualAudioOutput>(VirtualAudioOutput::Services{
        .catalog = dependencies.audioDevices,
        .engines = dependencies.platform.audioOutputEngines,
        .engineQueue = *engineQueue,
        .mainQueue = bed_.mainQueue(),
        .clock = bed_.mainQueue().clock(),
    });
    path_ = std::make_unique<AudioPath>(
        AudioPath::Services{
            .voiceAudio = bed_.settings().voiceAudio(),
            .preferences = bed_.settings().preferences(),
            .onboarding = bed_.settings().onboarding(),
            .defaults = bed_.settings().defaults(),
            .mainQueue = bed_.mainQueue(),
            .devices = dependencies.audioDevices,
            .hardware = dependencies.platform.audioHardware,
            .diagnostics = *diagnostics_,
            .engineQueue = std::move(engineQueue),
            .output = std::move(output),
            .preparationQueue = dependencies.makeWorkQueue(AudioPath::kPreparationQueueLabel),
            .hardwareListenerQueue = dependencies.makeWorkQueue(AudioPath::kHardwareQueueLabel),
            .initialDevices = std::move(initialDevices),
        },
        published_,
        AudioPath::Writes{
            .audioStatus = published_.audioStatus,
            .audioDevices = published_.audioDevices,
            .macMicrophoneDevices = published_.macMicrophoneDevices,
            .testToneStatus = published_.testToneStatus,
            .isPlayingTestTone = published_.isPlayingTestTone,
            .isAudioOutputReady = published_.isAudioOutputReady,
        },
        port_);
    return *path_;
  }

  // Ends the audio path, as the coordinator's end does.
  void destroy() { path_.reset(); }

  AudioPath& path() { return *path_; }
  VirtualAudioOutput& output() { return path_->output(); }
  BridgeAppModelPublished& published() { return published_; }
  RecordingAudioPathPort& port() { return port_; }

  // The coordinator's start of the audio path, and the audio path's steps of its stop.
  void start() {
    port_.isStarted = true;
    path_->startAudioSubsystem();
  }
  void stop() {
    port_.isStarted = false;
    path_->stopClosedDisplayRemoteInput();
    const bool startupWasPending = path_->retireAudioStartupAndRecovery();
    path_->stopObservingAudioHardware();
    path_->cancelTestToneIfNeeded(LocalizedMessage{"app.status.stopped", {}}, "app_stop");
    path_->releaseOutputForStop(startupWasPending);
  }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  RecordingAudioPathPort port_;
  std::unique_ptr<CoordinatorDiagnosticRecorder> diagnostics_;
  std::unique_ptr<AudioPath> path_;
};

}  // namespace kestrune::test
