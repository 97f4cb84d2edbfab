#pragma once

// The coordinator's Mac-microphone front alone, on the simulated host of a coordinator testbed
// and its virtual time: made of what the coordinator would make it of (the capture over its own
// queue, the key monitor, the hot key), over a recording fake of its port and published
// properties of its own, which a test sets as the other roles would.

#include <memory>
#include <string>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/mac_microphone/MacMicrophoneShortcut.h"
#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Platform/hid_manager/HidManager.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingMacMicrophoneFrontPort.h"

namespace kestrune::test {

class MacMicrophoneFrontTestbed {
 public:
  // The testbed outlives this one.
  explicit MacMicrophoneFrontTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  MacMicrophoneFrontTestbed(const MacMicrophoneFrontTestbed&) = delete;
  MacMicrophoneFrontTestbed& operator=(const MacMicrophoneFrontTestbed&) = delete;
  ~MacMicrophoneFrontTestbed() {
    front_.reset();
    bed_.workQueues().runDue();
    bed_.mainQueue().runDue();
  }

  // Makes the role (replacing one made before).
  MacMicrophoneFront& make() {
    front_.reset();
    dependencies_ = std::make_unique<BridgeAppModelDependencies>(bed_.dependencies());
    BridgeAppModelDependencies& dependencies = *dependencies_;
    const BridgeAppModelPlatform& platform = dependencies.platform;
    std::unique_ptr<lumaro::WorkQueue> queue =
        dependencies.makeWorkQueue(std::string(MacMicrophoneCapture::kQueueLabel));
    auto capture = std::make_unique<MacMicrophoneCapture>(MacMicrophoneCapture::Services{
        .catalog = dependencies.audioDevices,
        .engines = platform.audioInputEngines,
        .captureSystem = platform.audioCapture,
        .queue = *queue,
        .mainQueue = bed_.mainQueue(),
        .clock = bed_.mainQueue().clock(),
    });
    front_ = std::make_unique<MacMicrophoneFront>(
        MacMicrophoneFront::Services{
            .voiceAudio = bed_.settings().voiceAudio(),
            .onboarding = bed_.settings().onboarding(),
            .mainQueue = bed_.mainQueue(),
            .devices = dependencies.audioDevices,
            .audioHardware = platform.audioHardware,
            .microphoneAuthorization = platform.microphoneAuthorization,
            .captureQueue = std::move(queue),
            .voiceKeyMonitor = std::make_unique<MacMicrophoneVoiceKeyMonitor>(
                MacMicrophoneVoiceKeyMonitor::Dependencies{
                    .events = platform.inputEvents,
                    .eventTapRunLoop = dependencies.keyboard.eventTapRunLoop(),
                    .mainQueue = bed_.mainQueue(),
                    .clock = bed_.mainQueue().clock(),
                    .listenAccessGranted =
                        [&hid = platform.hidManagers] { return hid.checkListenAccess(); },
                }),
            .capture = std::move(capture),
            .hotKey = std::make_unique<MacMicrophoneShortcut>(platform.hotKeys),
        },
        published_,
        MacMicrophoneFront::Writes{
            .macMicrophoneState = published_.macMicrophoneState,
            .macMicrophoneEnabled = published_.macMicrophoneEnabled,
            .macMicrophoneShortcutAvailable = published_.macMicrophoneShortcutAvailable,
        },
        port_);
    return *front_;
  }

  MacMicrophoneFront& front() { return *front_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingMacMicrophoneFrontPort& port() { return port_; }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  RecordingMacMicrophoneFrontPort port_;
  std::unique_ptr<BridgeAppModelDependencies> dependencies_;
  std::unique_ptr<MacMicrophoneFront> front_;
};

}  // namespace kestrune::test
