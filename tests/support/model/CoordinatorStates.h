#pragma once

// States of the coordinator that its tests start from, reached the way the system reaches them,
// on the simulated host and virtual time: the virtual output configured into the selected device,
// a phone's voice session started and stopped through the voice road's own operations, and a
// recording stored as a finished voice session stores it. The output and the voice need a started
// coordinator (startIfNeeded, or the test peer's markStarted).

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/Uuid.h"
#include "Platform/calendar/Calendar.h"

#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/audio/DunsaloDevice.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune::test {

// Runs the coordinator's work queues and the main queue until neither has anything due.
inline void settleCoordinator(BridgeAppModelTestbed& bed) {
  while (bed.workQueues().runDue() + bed.mainQueue().runDue() > 0) {
  }
}

// Selects the simulated two-channel device and configures the output into it; true when the
// output ended ready.
inline bool configureVoiceOutput(BridgeAppModelTestbed& bed) {
  bed.settings().voiceAudio().selectedAudioDeviceUID =
      std::string(lumaro::platform::kDunsaloDeviceUID);
  bool ready = false;
  bed.roles().audioPath.configureVirtualAudioOutput("test",
                                                    [&](bool configured) { ready = configured; });
  settleCoordinator(bed);
  return ready;
}

// A phone's voice session, started as the phone's endpoint starts it once the output is ready:
// voice streams until stopPhoneVoice().
inline bool startPhoneVoice(BridgeAppModelTestbed& bed) {
  return configureVoiceOutput(bed) &&
         bed.roles().voiceRoad.startPhoneVoice(MobileVoiceSource::nearbyPhone) ==
             lumaro_mac_remote_core::RemoteVoiceStartResult::started;
}

// Stops the phone's voice and lets the output's drain end: voice no longer streams.
inline void stopPhoneVoice(BridgeAppModelTestbed& bed) {
  bed.roles().voiceRoad.stopPhoneVoice(MobileVoiceSource::nearbyPhone, "voice_stop");
  settleCoordinator(bed);
  bed.mainQueue().advance(std::chrono::seconds(1));
  settleCoordinator(bed);
}

// A committed recording of `frames` simulated 16 kHz frames, as the phone's session `session`
// left it.
inline RecordingAssetManifest storedRecording(BridgeAppModelTestbed& bed, const char* session,
                                              std::size_t frames = 8000) {
  RecordingAssetStore& store = bed.application().recordingAssets();
  auto draft = store.begin(*lumaro::Uuid::parse(session), bed.mainQueue().clock().now(),
                           UsageEventSource::nearbyPhone, lumaro::platform::Calendar::current());
  EXPECT_TRUE(draft.has_value());
  auto file = bed.audioFiles().createForWriting(draft->temporaryMediaURL, {});
  EXPECT_TRUE(file.has_value());
  EXPECT_TRUE((*file)->write(std::vector<float>(frames, 0.25f)).has_value());
  EXPECT_TRUE((*file)->close().has_value());
  auto manifest = store.commit(*draft, bed.mainQueue().clock().now(), draft->temporaryMediaURL,
                               std::nullopt, std::nullopt);
  EXPECT_TRUE(manifest.has_value());
  return *manifest;
}

}  // namespace kestrune::test
