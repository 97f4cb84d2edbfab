#pragma once

// The coordinator's voice road alone, on the simulated host of a coordinator testbed and its
// virtual time, over a recording fake of its port and published properties of its own, which a
// test sets as the other roles would.

#include <memory>

#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingVoiceRoadPort.h"

namespace kestrune::test {

class VoiceRoadTestbed {
 public:
  // The testbed outlives this one.
  explicit VoiceRoadTestbed(BridgeAppModelTestbed& bed)
      : bed_(bed),
        dependencies_(std::make_unique<BridgeAppModelDependencies>(bed.dependencies())),
        diagnostics_(std::make_unique<CoordinatorDiagnosticRecorder>(
            bed.settings().voiceAudio(), bed.settings().onboarding(), dependencies_->random,
            dependencies_->events)),
        port_(std::make_unique<RecordingVoiceRoadPort>(*dependencies_)),
        road_(std::make_unique<VoiceRoad>(
            *dependencies_,
            VoiceRoad::Stores{
                .voiceAudio = bed.settings().voiceAudio(),
                .onboarding = bed.settings().onboarding(),
                .preferences = bed.settings().preferences(),
                .profiles = bed.settings().profiles(),
                .usage = bed.settings().usage(),
            },
            *diagnostics_, published_,
            VoiceRoad::Writes{
                .isStreaming = published_.isStreaming,
                .activeVoiceSource = published_.activeVoiceSource,
                .hasReceivedCurrentVoiceSamples = published_.hasReceivedCurrentVoiceSamples,
                .voiceSessionWarningLevel = published_.voiceSessionWarningLevel,
                .isVoiceTriggerEnabled = published_.isVoiceTriggerEnabled,
                .voiceShortcutStatus = published_.voiceShortcutStatus,
                .isChromecastVoiceActive = published_.isChromecastVoiceActive,
            },
            *port_)) {}
  VoiceRoadTestbed(const VoiceRoadTestbed&) = delete;
  VoiceRoadTestbed& operator=(const VoiceRoadTestbed&) = delete;
  ~VoiceRoadTestbed() {
    road_.reset();
    bed_.workQueues().runDue();
    bed_.mainQueue().runDue();
  }

  VoiceRoad& road() { return *road_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingVoiceRoadPort& port() { return *port_; }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  std::unique_ptr<BridgeAppModelDependencies> dependencies_;
  std::unique_ptr<CoordinatorDiagnosticRecorder> diagnostics_;
  std::unique_ptr<RecordingVoiceRoadPort> port_;
  std::unique_ptr<VoiceRoad> road_;
};

}  // namespace kestrune::test
