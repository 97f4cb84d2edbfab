// The Xiaomi remote's voice road through the coordinator, on simulated remotes linked to real
// bridges and on virtual time: which starts are refused and where, the output a start waits for,
// where the audio goes, and the stop's summary, drain and key release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/ImaAdpcmEncoder.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using VoiceLines = std::vector<std::string>;
using VoiceRemote = lumaro::platform::SimXiaomiVoiceRemote;

const lumaro::Uuid kRemoteA = *lumaro::Uuid::parse("B1E0A000-0000-4000-8000-00000000000A");
const lumaro::Uuid kRemoteB = *lumaro::Uuid::parse("B1E0B000-0000-4000-8000-00000000000B");

class XiaomiVoiceRoadTest : public ::testing::Test {
 protected:
  XiaomiVoiceRoadTest() {
    bed.accessibility().setTrusted(true);
    bed.hidManagers().setListenAccess(true);
    bed.settings().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    bed.makeModel();
    peer().lifecycle().started = true;
  }
  // The bridges go before the simulated remotes they are linked to.
  ~XiaomiVoiceRoadTest() override { bed.destroyModel(); }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  BluetoothRegistryState& stream() { return peer().bluetooth(); }
  VoiceKeySessionState& voiceKey() { return peer().voiceKey(); }
  VirtualAudioOutput& output() { return peer().audioOutput(); }

  void settle() {
    for (int round = 0; round < 8; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  void runFor(lumaro::Duration duration) {
    auto& queue = bed.mainQueue();
    const lumaro::MonotonicTime end = queue.clock().uptime() + duration;
    while (queue.clock().uptime() < end) {
      settle();
      queue.advance(
          std::min<lumaro::Duration>(std::chrono::milliseconds(5), end - queue.clock().uptime()));
    }
    settle();
  }
  bool runUntil(const std::function<bool()>& done) {
    auto& queue = bed.mainQueue();
    return queue.runUntil(queue.clock().uptime() + std::chrono::seconds(60), [&] {
      bed.workQueues().runDue();
      return done();
    });
  }
  void configureOutput() {
    bool ready = false;
    peer().configureVirtualAudioOutput("test", [&](bool configured) { ready = configured; });
    settle();
    ASSERT_TRUE(ready);
  }
  // A remote with a profile of the model, linked to a ready bridge of the coordinator.
  XiaomiBluetoothBridge& connect(const lumaro::Uuid& identifier,
                                 XiaomiRemoteModel model = XiaomiRemoteModel::rc001) {
    remotes.push_back(std::make_unique<VoiceRemote>(bed.bluetooth(),
                                                    VoiceRemote::Setup{.identifier = identifier}));
    const lumaro::Uuid profileID = bed.settings().registerBluetoothRemote(identifier);
    bed.settings().updateRemoteProfileModel(profileID, model);
    bed.model().connectBluetoothIdentifier(identifier, false);
    XiaomiBluetoothBridge& bridge = *stream().bluetoothBridges.at(identifier);
    EXPECT_TRUE(
        runUntil([&] { return bridge.lifecycle().kind == BluetoothLifecyclePhase::Kind::ready; }));
    return bridge;
  }
  VoiceRemote& remote(std::size_t index) { return *remotes.at(index); }
  // Makes the modifier voice key usable: its remote key mapped to nothing.
  void neutralizeVoiceKey(VoiceKeyMode mode = VoiceKeyMode::leftCommand) {
    bed.settings().voiceKeyMode = mode;
    bed.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
    peer().voiceFunctionMapper().apply(false, true, false);
    ASSERT_TRUE(peer().voiceFunctionMapper().isVoiceKeyNeutralized());
  }
  // The remote starts a stream; the bridge reports it to the coordinator.
  void startStream(std::size_t index) {
    remote(index).startStream();
    settle();
  }
  // The coordinator's stream lines (the bridge's own have upper-case event words).
  VoiceLines streamLines() {
    VoiceLines lines;
    for (std::string& line : log.linesStartingWith("ATVV STREAM ")) {
      if (std::islower(static_cast<unsigned char>(line[12]))) {
        lines.push_back(std::move(line));
      }
    }
    return lines;
  }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
  std::vector<std::unique_ptr<VoiceRemote>> remotes;
};

TEST_F(XiaomiVoiceRoadTest, anAcceptedStreamPressesTheKeyAndOpensTheSession) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  log.clear();
  startStream(0);
  EXPECT_EQ(stream().activeBluetoothVoiceDeviceIdentifier, kRemoteA);
  EXPECT_TRUE(voiceKey().bluetoothVoiceActive);
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
  EXPECT_TRUE(peer().published().isStreaming.get());
  EXPECT_EQ(streamLines(), (VoiceLines{"ATVV STREAM accepted trace=1 model=rc001 operation_id=" +
                                       std::to_string(bridge.audioDiagnostics()->operationID())}));
}

}  // namespace
}  // namespace kestrune
