// The Xiaomi remote's voice road through the coordinator, on simulated remotes linked to real
// bridges and on virtual time: which starts are refused and where, the output a start waits for,
// where the audio goes, and the stop's summary, drain and key release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/bluetooth/BluetoothError.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/GoldenFile.h"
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
    bed.settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    bed.makeModel();
    bed.peer().markStarted();
  }
  // The bridges go before the simulated remotes they are linked to.
  ~XiaomiVoiceRoadTest() override { bed.destroyModel(); }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  VoiceRoad& voiceRoad() { return bed.roles().voiceRoad; }
  ButtonRoad& buttons() { return bed.roles().buttonRoad; }
  BluetoothVoiceState& stream() { return peer().bluetooth(); }
  VoiceKeySessionState& voiceKey() { return peer().voiceKey(); }
  VirtualAudioOutput& output() { return bed.roles().audioPath.output(); }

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
    bed.roles().audioPath.configureVirtualAudioOutput("test",
                                                      [&](bool configured) { ready = configured; });
    settle();
    ASSERT_TRUE(ready);
  }
  // Leaves the output not ready (a ready remote has it configured): a configuration fails, and
  // later ones fail too while `keepRefusing`.
  void loseOutput(bool keepRefusing = false) {
    bed.audioOutputEngines().refuseDeviceSelection(-10851);
    std::optional<bool> ready;
    bed.roles().audioPath.configureVirtualAudioOutput("test",
                                                      [&](bool configured) { ready = configured; });
    settle();
    ASSERT_EQ(ready, false);
    ASSERT_FALSE(output().isReady());
    if (!keepRefusing) {
      bed.audioOutputEngines().refuseDeviceSelection(std::nullopt);
    }
  }
  // A remote with a profile of the model, linked to a ready bridge of the coordinator.
  XiaomiBluetoothBridge& connect(const lumaro::Uuid& identifier,
                                 XiaomiRemoteModel model = XiaomiRemoteModel::rc001) {
    remotes.push_back(std::make_unique<VoiceRemote>(bed.bluetooth(),
                                                    VoiceRemote::Setup{.identifier = identifier}));
    const lumaro::Uuid profileID = bed.settings().profiles().registerBluetoothRemote(identifier);
    bed.settings().profiles().updateRemoteProfileModel(profileID, model);
    bed.model().connectBluetoothIdentifier(identifier, false);
    XiaomiBluetoothBridge& bridge = *bed.roles().bluetoothRemotes.bluetoothBridge(identifier);
    EXPECT_TRUE(
        runUntil([&] { return bridge.lifecycle().kind == BluetoothLifecyclePhase::Kind::ready; }));
    return bridge;
  }
  VoiceRemote& remote(std::size_t index) { return *remotes.at(index); }
  // The Bluetooth remotes show a remote connected, or none, without a bridge of their own.
  void showConnected(bool connected) {
    bed.roles().bluetoothRemotes.showScreenshotConnection(
        connected ? std::set<lumaro::Uuid>{kRemoteA} : std::set<lumaro::Uuid>{},
        peer().model().published().connectionStatus.get());
  }
  // The long recording's two switches, so that applied HID settings leave it running.
  void enableLongRecording() {
    bed.settings().preferences().customMappingEnabled = true;
    bed.settings().voiceAudio().experimentalContinuousRecordingEnabled = true;
  }
  // Makes the modifier voice key usable: its remote key mapped to nothing.
  void neutralizeVoiceKey(VoiceKeyMode mode = VoiceKeyMode::leftCommand) {
    bed.settings().voiceAudio().voiceKeyMode = mode;
    bed.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
    buttons().voiceFunctionMapper().apply(false, true, false);
    ASSERT_TRUE(buttons().voiceFunctionMapper().isVoiceKeyNeutralized());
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

  // Counts the keyboard events the coordinator posts from now on.
  void countPostedKeys() {
    bed.inputEvents().whenPosted([this](const lumaro::platform::InputEvent&) { ++postedKeys; });
  }
  // The microphone-close commands the bridges wrote.
  std::size_t closeRequests() { return log.linesStartingWith("ATVV MIC_CLOSE request").size(); }
  VoiceLines publicVoiceEvents() { return bed.publicEvents("voice"); }
  static bool anyHas(const VoiceLines& lines, std::string_view text) {
    return std::any_of(lines.begin(), lines.end(), [text](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  // Hands the bridge's coordinator a batch as the bridge does once a frame is decoded.
  void decode(XiaomiBluetoothBridge& bridge, std::size_t samples, std::int16_t value = 100) {
    voiceRoad().bluetoothBridgeDidDecode(bridge, std::vector<std::int16_t>(samples, value));
  }
  ATVVAudioDiagnostics& diagnosticsOf(const XiaomiBluetoothBridge& bridge) {
    return *bridge.audioDiagnostics();
  }

  int postedKeys = 0;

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
  EXPECT_TRUE(voiceRoad().isActiveBluetoothVoiceDevice(kRemoteA));
  EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
  EXPECT_TRUE(peer().model().published().isStreaming.get());
  EXPECT_EQ(streamLines(), (VoiceLines{"ATVV STREAM accepted trace=1 model=rc001 operation_id=" +
                                       std::to_string(bridge.audioDiagnostics()->operationID())}));
}

// ---- The start's refusals, each at its place ----

TEST_F(XiaomiVoiceRoadTest, aRecordingMacMicrophoneRefusesTheStartBeforeAnythingElse) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  bed.roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::recording(), false);
  log.clear();
  startStream(0);
  EXPECT_EQ(streamLines(), (VoiceLines{"ATVV STREAM phase=rejected reason=mac_microphone_busy"}));
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().startRejectionReason,
            ATVVStartRejection::macMicrophoneBusy);
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
  EXPECT_FALSE(voiceKey().heldVoiceKeyMode.has_value());
  EXPECT_FALSE(peer().model().published().isStreaming.get());
  EXPECT_FALSE(stream().activeBluetoothVoiceDeviceIdentifier.has_value());
  EXPECT_FALSE(anyHas(publicVoiceEvents(), "phase=rejected"));
}

TEST_F(XiaomiVoiceRoadTest, aBridgeThatServesNoDeviceYetIsIgnoredQuietly) {
  configureOutput();
  neutralizeVoiceKey();
  // The discovery bridge serves no remote until it hands one over.
  bed.model().startBluetoothDiscoveryIfNeeded(true);
  XiaomiBluetoothBridge& looking = *bed.model().discoveryBluetoothBridge();
  log.clear();
  voiceRoad().bluetoothBridgeDidStartVoice(looking);
  decode(looking, 240);
  voiceRoad().bluetoothBridgeDidStopVoice(looking);
  EXPECT_EQ(streamLines(), VoiceLines{});
  EXPECT_TRUE(log.linesStartingWith("ATVV AUDIO").empty());
  EXPECT_EQ(closeRequests(), 0u);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::bluetooth));
  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  EXPECT_EQ(stream().bluetoothVoiceIdentifierDropCount, 0);
}

TEST_F(XiaomiVoiceRoadTest, aSecondRemoteIsBusyWhileTheFirstOnesStartWaitsForTheOutput) {
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& first = connect(kRemoteA);
  XiaomiBluetoothBridge& second = connect(kRemoteB);
  (void)first;
  loseOutput();
  log.clear();
  // The output has not been configured: the first start waits for it.
  remote(0).startStream();
  bed.mainQueue().runDue();
  ASSERT_TRUE(peer().preroll().waitsFor(VoicePreroll::Road::bluetooth, kRemoteA));
  remote(1).startStream();
  bed.mainQueue().runDue();
  EXPECT_EQ(streamLines().back(), "ATVV STREAM rejected_busy reason=pending_start");
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_EQ(diagnosticsOf(second).inputs().startRejectionReason,
            ATVVStartRejection::pendingStartBusy);
  EXPECT_TRUE(voiceRoad().isActiveBluetoothVoiceDevice(kRemoteA));
}

TEST_F(XiaomiVoiceRoadTest, aRepeatedStartOfTheStreamingRemoteIsIgnored) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  ASSERT_EQ(stream().activeBluetoothVoiceTraceID, 1u);
  log.clear();
  // The bridge reports a start again (its own repeated starts only reset its decoder).
  voiceRoad().bluetoothBridgeDidStartVoice(bridge);
  settle();
  EXPECT_EQ(streamLines(), (VoiceLines{"ATVV STREAM ignored_duplicate_start"}));
  EXPECT_EQ(stream().activeBluetoothVoiceTraceID, 1u);
  EXPECT_EQ(stream().bluetoothVoiceTraceCounter, 1u);
  EXPECT_EQ(closeRequests(), 0u);
  EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
  EXPECT_TRUE(anyHas(publicVoiceEvents(), "result=duplicate"));
  EXPECT_TRUE(log.linesStartingWith("SYSTEM AUDIO voice_start_recovery").empty());
}

TEST_F(XiaomiVoiceRoadTest, aRemoteThatStartsWhileAnotherStreamsIsBusyAfterItsProfileIsActive) {
  configureOutput();
  neutralizeVoiceKey();
  connect(kRemoteA);
  XiaomiBluetoothBridge& second = connect(kRemoteB);
  startStream(0);
  log.clear();
  startStream(1);
  EXPECT_EQ(streamLines(), (VoiceLines{"ATVV STREAM rejected_busy"}));
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_EQ(diagnosticsOf(second).inputs().startRejectionReason,
            ATVVStartRejection::anotherSessionActive);
  // The profile was activated before the refusal, and stays so.
  const VoiceLines lines = log.lines();
  const auto activated = std::find(lines.begin(), lines.end(),
                                   "REMOTE PROFILE phase=completed result=persisted "
                                   "reason=verified_remote_path created=false");
  const auto refused = std::find(lines.begin(), lines.end(), "ATVV STREAM rejected_busy");
  EXPECT_LT(activated, refused);
  EXPECT_TRUE(anyHas(publicVoiceEvents(), "result=busy"));
  EXPECT_TRUE(voiceRoad().isActiveBluetoothVoiceDevice(kRemoteA));
}

TEST_F(XiaomiVoiceRoadTest, theHardwareFnKeyNeedsNoSettingsAndNoSoftwareKey) {
  configureOutput();
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::function;
  bed.settings().voiceAudio().voiceFnTapModeEnabled = false;
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  countPostedKeys();
  log.clear();
  startStream(0);
  EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
  EXPECT_EQ(postedKeys, 0);
  // No HID settings were applied: they would have rebuilt the monitors.
  EXPECT_TRUE(log.linesStartingWith("HID LOCATION_GATING").empty());
  VoiceLines context = log.linesStartingWith("ATVV AUDIO diagnostic");
  std::erase_if(context, [](const std::string& line) {
    return line.find("phase=trigger_context") == std::string::npos;
  });
  ASSERT_EQ(context.size(), 1u);
  EXPECT_EQ(context[0], "ATVV AUDIO diagnostic operation_id=" +
                            std::to_string(diagnosticsOf(bridge).operationID()) +
                            " phase=trigger_context voice_key_mode=fn voice_fn_tap=false "
                            "trigger_path=hardware_mapping voice_mapping_operation_id=" +
                            std::to_string(buttons().voiceFunctionMapper().mappingOperationID()) +
                            " "
                            "voice_mapping_applied=false voice_mapping_readback=unknown "
                            "voice_mapping_services=0 fn_event_tap_running=false "
                            "fn_source=session_tap_unattributed target_response=unknown");
}

TEST_F(XiaomiVoiceRoadTest, aModifierKeyWhoseRemoteKeyStillTypesIsRefused) {
  configureOutput();
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  log.clear();
  startStream(0);
  EXPECT_EQ(
      streamLines(),
      (VoiceLines{"ATVV STREAM rejected reason=voice_key_not_neutralized mode=left_command"}));
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().startRejectionReason,
            ATVVStartRejection::voiceKeyNotNeutralized);
  EXPECT_TRUE(anyHas(publicVoiceEvents(), "reason=voice_key_not_neutralized"));
  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
}

TEST_F(XiaomiVoiceRoadTest, anUntrustedProcessCannotPressTheModifierKey) {
  configureOutput();
  neutralizeVoiceKey(VoiceKeyMode::rightOption);
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  bed.accessibility().setTrusted(false);
  log.clear();
  startStream(0);
  EXPECT_EQ(streamLines().back(), "ATVV STREAM rejected reason=voice_key mode=right_option");
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().startRejectionReason,
            ATVVStartRejection::voiceKeyPressFailed);
  EXPECT_TRUE(anyHas(publicVoiceEvents(), "reason=voice_key_press_failed"));
  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  EXPECT_FALSE(stream().activeBluetoothVoiceDeviceIdentifier.has_value());
  EXPECT_FALSE(peer().model().published().isStreaming.get());
}

TEST_F(XiaomiVoiceRoadTest, aHeldKeyIsLetGoOfBeforeANewStreamPressesItAgain) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  decode(bridge, 1600);
  // The stop's drain waits on a player that does not play: the key stays down.
  bed.audioOutputEngines().stallPlayback(true);
  remote(0).stopStream();
  settle();
  ASSERT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
  log.clear();
  startStream(0);
  const VoiceLines keys = log.linesStartingWith("VOICE KEY");
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[0],
            "VOICE KEY mode=left_command edge=up result=event_submitted target_response=unknown");
  EXPECT_EQ(keys[1], "VOICE KEY stale_release reason=new_bluetooth_session");
  EXPECT_EQ(keys[2],
            "VOICE KEY mode=left_command edge=down result=event_submitted target_response=unknown");
  EXPECT_EQ(stream().activeBluetoothVoiceTraceID, 2u);

  // The first stream's drain ends at its watchdog; the new stream keeps the key down.
  runFor(std::chrono::seconds(12));
  EXPECT_TRUE(log.linesStartingWith("VOICE KEY tail_release").empty());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
}

// ---- The output a start waits for ----

TEST_F(XiaomiVoiceRoadTest, aStartAcceptedWhileTheOutputConfiguresRoutesItsEarlyAudioFirst) {
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  loseOutput();
  log.clear();
  remote(0).startStream();
  bed.mainQueue().runDue();
  // Accepted at once: key, session and warnings; the audio waits.
  EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
  EXPECT_TRUE(peer().model().published().isStreaming.get());
  EXPECT_EQ(voiceKey().voiceSessionWarningTasks.size(), 2u);
  EXPECT_EQ(log.linesStartingWith("SYSTEM AUDIO voice_start_recovery"),
            (VoiceLines{"SYSTEM AUDIO voice_start_recovery configured=pending suspended=false "
                        "reasons=none"}));
  ASSERT_EQ(log.linesStartingWith("AUDIO HEALTH stale reason=bluetooth_voice_start").size(), 1u);
  decode(bridge, 700, 1);
  decode(bridge, 500, 2);
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::bluetooth), 1200u);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().bufferedSamples, 1200);

  settle();
  decode(bridge, 240, 3);
  const VoiceLines audio = log.linesStartingWith("ATVV AUDIO ");
  const VoiceLines expected{
      "ATVV AUDIO flush_after_configuration samples=1200",
      "ATVV AUDIO routed trace=1 model=rc001 route=virtual_audio accepted=true "
      "first_batch_samples=1200 pending_buffers=1",
  };
  VoiceLines routed;
  for (const std::string& line : audio) {
    if (line.starts_with("ATVV AUDIO flush") || line.starts_with("ATVV AUDIO routed")) {
      routed.push_back(line);
    }
  }
  EXPECT_EQ(routed, expected);
  EXPECT_EQ(stream().bluetoothVoiceDecodedBatchCount, 2);
  EXPECT_EQ(stream().bluetoothVoiceDecodedSampleCount, 1440);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().routedSamples, 1440);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::bluetooth));
}

TEST_F(XiaomiVoiceRoadTest, aFailedConfigurationRefusesTheStreamAndStopsIt) {
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  loseOutput(true);
  log.clear();
  remote(0).startStream();
  bed.mainQueue().runDue();
  decode(bridge, 900);
  settle();
  ASSERT_GE(streamLines().size(), 3u);
  EXPECT_EQ(streamLines()[0], "ATVV STREAM accepted trace=1 model=rc001 operation_id=" +
                                  std::to_string(diagnosticsOf(bridge).operationID()));
  EXPECT_EQ(streamLines()[1], "ATVV STREAM rejected_audio_output");
  EXPECT_TRUE(streamLines()[2].starts_with("ATVV STREAM summary trace=1 "));
  EXPECT_EQ(diagnosticsOf(bridge).inputs().startRejectionReason,
            ATVVStartRejection::audioOutputUnavailable);
  EXPECT_EQ(closeRequests(), 1u);
  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  EXPECT_FALSE(peer().model().published().isStreaming.get());
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::bluetooth), 0u);
  EXPECT_EQ(log.linesStartingWith("VOICE KEY tail_release"),
            (VoiceLines{"VOICE KEY tail_release trace=1 completion=normal"}));
  EXPECT_FALSE(voiceKey().heldVoiceKeyMode.has_value());
}

// A duplicate start that finds the output gone, with the stream's own start long settled: it
// arms a start that nobody else would complete, so it completes it itself.
class XiaomiVoiceDuplicateTest : public XiaomiVoiceRoadTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(XiaomiVoiceDuplicateTest, aDuplicateStartCompletesTheStartItArmed) {
  const bool configurationFails = GetParam();
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  decode(bridge, 320);
  // The output is lost while the stream runs.
  loseOutput(configurationFails);
  log.clear();

  voiceRoad().bluetoothBridgeDidStartVoice(bridge);
  EXPECT_TRUE(peer().preroll().waitsFor(VoicePreroll::Road::bluetooth, kRemoteA));
  decode(bridge, 640);
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::bluetooth), 640u);
  // A second duplicate finds the start pending and changes nothing.
  voiceRoad().bluetoothBridgeDidStartVoice(bridge);
  settle();

  EXPECT_EQ(log.linesStartingWith("SYSTEM AUDIO voice_start_recovery"),
            (VoiceLines{"SYSTEM AUDIO voice_start_recovery configured=pending suspended=false "
                        "reasons=none"}));
  EXPECT_EQ(log.linesStartingWith("AUDIO HEALTH stale reason=bluetooth_voice_start").size(), 1u);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::bluetooth));
  EXPECT_EQ(stream().bluetoothVoiceTraceCounter, 1u);
  const VoiceLines lines = streamLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ATVV STREAM ignored_duplicate_start");
  EXPECT_EQ(lines[1], "ATVV STREAM ignored_duplicate_start");
  if (configurationFails) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "ATVV STREAM rejected_audio_output");
    EXPECT_EQ(closeRequests(), 1u);
    EXPECT_EQ(diagnosticsOf(bridge).inputs().startRejectionReason,
              ATVVStartRejection::audioOutputUnavailable);
    EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  } else {
    EXPECT_EQ(log.linesStartingWith("ATVV AUDIO flush_after_configuration"),
              (VoiceLines{"ATVV AUDIO flush_after_configuration samples=640"}));
    EXPECT_EQ(closeRequests(), 0u);
    EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
    EXPECT_EQ(stream().bluetoothVoiceDecodedSampleCount, 960);
    // Its stop is no longer deferred behind a start that never completes.
    remote(0).stopStream();
    settle();
    EXPECT_TRUE(streamLines().back().starts_with("ATVV STREAM tail trace=1 "));
  }
}

INSTANTIATE_TEST_SUITE_P(BluetoothVoice, XiaomiVoiceDuplicateTest, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "configurationFails" : "configured");
                         });

TEST_F(XiaomiVoiceRoadTest, aStartRefusedWhileTheOutputWasNotReadyLeavesItsStartForTheStop) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  connect(kRemoteA);
  loseOutput();
  log.clear();
  // The start arms its wait for the output before the refusal; the remote's stream, ended by the
  // closed microphone, cancels it.
  startStream(0);
  EXPECT_EQ(streamLines(),
            (VoiceLines{"ATVV STREAM rejected reason=voice_key_not_neutralized mode=left_command",
                        "ATVV STREAM stop_before_audio_ready result=cancelled"}));
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::bluetooth));
}

TEST_F(XiaomiVoiceRoadTest, aRequestedLongRecordingStartsWithTheStreamAndEndsWithIt) {
  enableLongRecording();
  configureOutput();
  connect(kRemoteA);
  remote(0).ignoreMicrophoneOpen();
  ASSERT_TRUE(buttons().toggleLongRecording());
  log.clear();
  startStream(0);
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"), (VoiceLines{"LONG RECORDING started"}));
  const std::uint64_t generation = buttons().longRecordingGeneration();
  remote(0).stopStream();
  settle();
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING started", "LONG RECORDING finished reason=remote_stop"}));
  EXPECT_FALSE(buttons().longRecordingRequested());
  EXPECT_EQ(buttons().longRecordingGeneration(), generation + 1);
  // The open time-out was cancelled by the start.
  runFor(std::chrono::seconds(6));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").size(), 2u);

  // A close time-out still armed is confirmed by the next stop.
  ASSERT_TRUE(buttons().toggleLongRecording());
  startStream(0);
  ASSERT_TRUE(buttons().toggleLongRecording());
  log.clear();
  remote(0).stopStream();
  settle();
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING close_confirmed"}));
  runFor(std::chrono::seconds(6));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").size(), 1u);
}

// ---- The long recording ----

// A remote that drops its link ends its stream first: the recording finishes with the stream.
TEST_F(XiaomiVoiceRoadTest, aRequestedLongRecordingFinishesWhenItsRemoteDisconnects) {
  enableLongRecording();
  configureOutput();
  connect(kRemoteA);
  remote(0).ignoreMicrophoneOpen();
  ASSERT_TRUE(buttons().toggleLongRecording());
  startStream(0);
  const std::uint64_t generation = buttons().longRecordingGeneration();
  log.clear();

  remote(0).peripheral().disconnect(lumaro::platform::bluetoothAttributeError(
      lumaro::platform::GattAttributeError::unlikelyError));
  settle();

  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  EXPECT_FALSE(buttons().longRecordingRequested());
  EXPECT_EQ(buttons().longRecordingGeneration(), generation + 1);
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING finished reason=remote_stop"}));
}

TEST_F(XiaomiVoiceRoadTest, aLongRecordingThatNeverStreamsIsStoppedAfterFiveSeconds) {
  enableLongRecording();
  configureOutput();
  connect(kRemoteA);
  remote(0).ignoreMicrophoneOpen();
  log.clear();
  ASSERT_TRUE(buttons().toggleLongRecording());
  const std::uint64_t generation = buttons().longRecordingGeneration();
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING opening generation=" + std::to_string(generation)}));
  EXPECT_EQ(log.linesStartingWith("ATVV MIC_OPEN host_request").size(), 1u);
  runFor(std::chrono::milliseconds(4995));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").size(), 1u);
  runFor(std::chrono::milliseconds(5));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").back(),
            "LONG RECORDING stopping reason=open_timeout close_written=true");
  EXPECT_FALSE(buttons().longRecordingRequested());
}

TEST_F(XiaomiVoiceRoadTest, aRemoteStillStreamingTwoSecondsAfterTheToggleIsReconnected) {
  enableLongRecording();
  configureOutput();
  neutralizeVoiceKey();
  connect(kRemoteA);
  ASSERT_TRUE(buttons().toggleLongRecording());
  settle();
  ASSERT_TRUE(voiceRoad().bluetoothVoiceActive());
  // The close command never reaches the remote, which keeps streaming.
  remote(0).peripheral().failNextWrite(remote(0).voiceHandles().command,
                                       lumaro::platform::bluetoothAttributeError(
                                           lumaro::platform::GattAttributeError::unlikelyError));
  log.clear();
  // A second toggle always stops, whatever the remote does.
  EXPECT_TRUE(buttons().toggleLongRecording());
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING stopping reason=button_toggle close_written=true"}));
  // The open time-out of the attempt is gone with it.
  runFor(std::chrono::milliseconds(1995));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").size(), 1u);
  runFor(std::chrono::milliseconds(5));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").back(),
            "LONG RECORDING close_timeout reconnecting=true");
  runFor(std::chrono::seconds(6));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING").size(), 2u);
}

TEST_F(XiaomiVoiceRoadTest, theLongRecordingsTimersActOnlyInTheirGeneration) {
  enableLongRecording();
  configureOutput();
  neutralizeVoiceKey();
  connect(kRemoteA);
  // Open, close (the remote stops at once), open again: the remote streams.
  ASSERT_TRUE(buttons().toggleLongRecording());
  const std::uint64_t first = buttons().longRecordingGeneration();
  settle();
  ASSERT_TRUE(buttons().toggleLongRecording());
  settle();
  ASSERT_TRUE(buttons().toggleLongRecording());
  settle();
  ASSERT_TRUE(voiceRoad().bluetoothVoiceActive());
  log.clear();
  // Timers of the first attempt, and an open time-out of this one once the stream has started.
  buttons().scheduleLongRecordingOpenTimeout(first);
  runFor(std::chrono::seconds(6));
  buttons().scheduleLongRecordingOpenTimeout(buttons().longRecordingGeneration());
  runFor(std::chrono::seconds(6));
  buttons().scheduleLongRecordingCloseTimeout(first);
  runFor(std::chrono::seconds(3));
  EXPECT_TRUE(log.linesStartingWith("LONG RECORDING").empty());
  EXPECT_TRUE(buttons().longRecordingRequested());
  // A close time-out after the remote stopped does nothing either.
  ASSERT_TRUE(buttons().toggleLongRecording());
  runFor(std::chrono::seconds(3));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING stopping reason=button_toggle close_written=true",
                        "LONG RECORDING close_confirmed"}));
}

TEST_F(XiaomiVoiceRoadTest, aLongRecordingIsRefusedWhileAnotherVoiceRunsOrNoRemoteIsThere) {
  configureOutput();
  struct Case {
    const char* name;
    bool connected;
    bool bluetoothVoice;
    bool mobileVoice;
    const char* line;
  };
  const Case cases[] = {
      {"no remote", false, false, false,
       "LONG RECORDING rejected connected=false audio_ready=true bluetooth_voice=false "
       "mobile_voice=false"},
      {"remote streaming", true, true, false,
       "LONG RECORDING rejected connected=true audio_ready=true bluetooth_voice=true "
       "mobile_voice=false"},
      {"phone streaming", true, false, true,
       "LONG RECORDING rejected connected=true audio_ready=true bluetooth_voice=false "
       "mobile_voice=true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showConnected(c.connected);
    ASSERT_TRUE(peer().model().published().isAudioOutputReady.get());
    voiceKey().bluetoothVoiceActive = c.bluetoothVoice;
    peer().companion().mobileVoiceLifecycle.activeSource =
        c.mobileVoice ? std::optional(MobileVoiceSource::nearbyPhone) : std::nullopt;
    log.clear();
    EXPECT_FALSE(buttons().toggleLongRecording());
    EXPECT_EQ(log.linesStartingWith("LONG RECORDING"), (VoiceLines{c.line}));
    EXPECT_FALSE(buttons().longRecordingRequested());
  }
  voiceKey().bluetoothVoiceActive = false;
  peer().companion().mobileVoiceLifecycle.activeSource.reset();
}

TEST_F(XiaomiVoiceRoadTest, aLongRecordingWithoutABridgeForTheSelectedRemoteIsRejectedAtOnce) {
  configureOutput();
  showConnected(true);
  log.clear();
  EXPECT_FALSE(buttons().toggleLongRecording());
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING finished reason=open_rejected"}));
  EXPECT_EQ(buttons().longRecordingGeneration(), 2u);
  EXPECT_FALSE(buttons().longRecordingRequested());
}

TEST_F(XiaomiVoiceRoadTest, aLongRecordingConfiguresAStaleOutputFirst) {
  connect(kRemoteA);
  remote(0).ignoreMicrophoneOpen();
  loseOutput(true);
  log.clear();
  EXPECT_TRUE(buttons().toggleLongRecording());
  settle();
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING rejected connected=true audio_ready=false "
                        "bluetooth_voice=false mobile_voice=false"}));
  EXPECT_EQ(log.linesStartingWith("AUDIO HEALTH stale reason=long_recording_start").size(), 1u);
  EXPECT_FALSE(buttons().longRecordingRequested());

  // Once the output can be configured the deferred start goes ahead.
  bed.audioOutputEngines().refuseDeviceSelection(std::nullopt);
  log.clear();
  EXPECT_TRUE(buttons().toggleLongRecording());
  settle();
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            (VoiceLines{"LONG RECORDING opening generation=1"}));
}

TEST_F(XiaomiVoiceRoadTest, aMinuteLongRc001StreamWarnsOnceThenTurnsCritical) {
  configureOutput();
  neutralizeVoiceKey();
  connect(kRemoteA, XiaomiRemoteModel::rc001);
  startStream(0);
  log.clear();
  runFor(std::chrono::milliseconds(52990));
  EXPECT_TRUE(log.linesStartingWith("UI VOICE_WARNING").empty());
  runFor(std::chrono::milliseconds(20));
  EXPECT_EQ(
      log.linesStartingWith("UI VOICE_WARNING"),
      (VoiceLines{"UI VOICE_WARNING phase=completed result=system_alert_sound model=rc001 "
                  "level=warning",
                  "UI VOICE_WARNING phase=completed result=applied model=rc001 level=warning"}));
  log.clear();
  runFor(std::chrono::seconds(4));
  EXPECT_EQ(log.linesStartingWith("UI VOICE_WARNING"),
            (VoiceLines{"UI VOICE_WARNING phase=completed result=applied model=rc001 "
                        "level=critical"}));
  EXPECT_EQ(bed.alerts().alertSoundCount(), 1);
  log.clear();
  runFor(std::chrono::seconds(3));
  remote(0).stopStream();
  settle();
  EXPECT_EQ(log.linesStartingWith("UI VOICE_WARNING"),
            (VoiceLines{"UI VOICE_WARNING phase=completed result=reset cause=session_end"}));
}

TEST_F(XiaomiVoiceRoadTest, streamsThatShareTheSessionsGenerationAreNeitherIsolated) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  const std::shared_ptr<ATVVAudioDiagnostics> first = bridge.audioDiagnostics();
  const int generation = voiceKey().voiceAudioDeliveryGeneration;
  ASSERT_TRUE(first->playback()->sessionIsolated) << "alone so far";
  // A phone keeps the session open across the stop.
  ASSERT_EQ(voiceRoad().startPhoneVoice(MobileVoiceSource::nearbyPhone),
            lumaro_mac_remote_core::RemoteVoiceStartResult::started);
  remote(0).stopStream();
  settle();
  startStream(0);
  const std::shared_ptr<ATVVAudioDiagnostics> second = bridge.audioDiagnostics();
  ASSERT_NE(first, second);
  EXPECT_EQ(voiceKey().voiceAudioDeliveryGeneration, generation);
  EXPECT_EQ(stream().sharedBluetoothAudioDiagnosticGenerations, std::vector<int>{generation});
  EXPECT_FALSE(first->playback()->sessionIsolated);
  EXPECT_FALSE(second->playback()->sessionIsolated);
  EXPECT_EQ(second->inputs().audioGeneration, generation);
  peer().companion().mobileVoiceLifecycle.activeSource.reset();
}

// ---- Where the audio goes ----

TEST_F(XiaomiVoiceRoadTest, audioOfAnotherRemoteIsDroppedAndLoggedOncePerStream) {
  configureOutput();
  neutralizeVoiceKey();
  connect(kRemoteA);
  XiaomiBluetoothBridge& other = connect(kRemoteB);
  startStream(0);
  log.clear();
  decode(other, 240);
  decode(other, 480);
  EXPECT_EQ(log.linesStartingWith("ATVV AUDIO dropped"),
            (VoiceLines{"ATVV AUDIO dropped reason=identifier_mismatch active_session=true "
                        "samples=240"}));
  EXPECT_EQ(stream().bluetoothVoiceIdentifierDropCount, 2);
  EXPECT_EQ(stream().bluetoothVoiceDecodedSampleCount, 0);
  EXPECT_EQ(output().pendingVoiceBuffers(), 0);
  remote(0).stopStream();
  settle();
  EXPECT_NE(streamLines().at(0).find(" identifier_drops=2 "), std::string::npos);

  // The next stream logs its own first drop; with no stream at all, none is active.
  startStream(0);
  log.clear();
  decode(other, 100);
  remote(0).stopStream();
  settle();
  decode(other, 100);
  EXPECT_EQ(log.linesStartingWith("ATVV AUDIO dropped"),
            (VoiceLines{"ATVV AUDIO dropped reason=identifier_mismatch active_session=true "
                        "samples=100"}));
}

TEST_F(XiaomiVoiceRoadTest, fullPrerollsKeepTheirNewestSamples) {
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  loseOutput();
  remote(0).startStream();
  bed.mainQueue().runDue();
  ASSERT_TRUE(peer().preroll().waitsFor(VoicePreroll::Road::bluetooth, kRemoteA));
  decode(bridge, 30000, 1);
  decode(bridge, 4000, 2);
  const std::vector<std::int16_t>& waiting =
      peer().preroll().heldSamples(VoicePreroll::Road::bluetooth);
  ASSERT_EQ(waiting.size(), 32000u);
  EXPECT_EQ(std::count(waiting.begin(), waiting.end(), 2), 4000);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().bufferedSamples, 34000);
  settle();
  EXPECT_EQ(log.linesStartingWith("ATVV AUDIO flush_after_configuration"),
            (VoiceLines{"ATVV AUDIO flush_after_configuration samples=32000"}));

  // While a modifier key waits to go down, the stream's audio waits for it.
  peer().preroll().arm(VoicePreroll::Road::voiceKey);
  decode(bridge, 6000, 3);
  decode(bridge, 4000, 4);
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::voiceKey), 8000u);
  EXPECT_EQ(diagnosticsOf(bridge).inputs().bufferedSamples, 44000);
  const int batchesBefore = stream().bluetoothVoiceDecodedBatchCount;
  peer().flushPendingCommandVoiceAudio(bridge);
  EXPECT_EQ(log.linesStartingWith("ATVV AUDIO flush_before_command"),
            (VoiceLines{"ATVV AUDIO flush_before_command samples=8000"}));
  EXPECT_EQ(stream().bluetoothVoiceDecodedBatchCount, batchesBefore + 1);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::voiceKey));
}

TEST_F(XiaomiVoiceRoadTest, theFnTapSessionTakesTheAudioWhileItRuns) {
  configureOutput();
  bed.settings().voiceAudio().voiceFnTapModeEnabled = true;
  neutralizeVoiceKey(VoiceKeyMode::function);
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  voiceRoad().voiceFnTapSession().setEnabled(true);
  startStream(0);
  ASSERT_TRUE(voiceRoad().bluetoothVoiceActive());
  log.clear();
  decode(bridge, 320);
  EXPECT_EQ(stream().bluetoothVoiceTraceRoute, "fn_tap");
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic().route,
            VoiceAudioDeliveryRoute::virtualAudioViaFnTap);
  EXPECT_EQ(log.linesStartingWith("ATVV AUDIO routed"),
            (VoiceLines{"ATVV AUDIO routed trace=1 model=rc001 route=fn_tap accepted=true "
                        "first_batch_samples=320 pending_buffers=0"}));
}

// ---- The stop ----

TEST_F(XiaomiVoiceRoadTest, aStopWhileTheStartWaitsForTheOutputRunsOnceItIsConfigured) {
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  loseOutput();
  log.clear();
  remote(0).startStream();
  bed.mainQueue().runDue();
  decode(bridge, 500);
  voiceRoad().bluetoothBridgeDidStopVoice(bridge);
  EXPECT_EQ(streamLines().back(),
            "ATVV STREAM stop_deferred_until_audio_ready result=pending_tail pending_samples=500");
  EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
  settle();
  EXPECT_EQ(log.linesStartingWith("ATVV AUDIO flush_after_configuration"),
            (VoiceLines{"ATVV AUDIO flush_after_configuration samples=500"}));
  EXPECT_FALSE(voiceRoad().bluetoothVoiceActive());
  EXPECT_TRUE(streamLines().back().starts_with("ATVV STREAM tail trace=1 "));
}

TEST_F(XiaomiVoiceRoadTest, theStopSummarisesTheStreamAndItsTail) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  for (int batch = 0; batch < 16; ++batch) {
    decode(bridge, 1000, batch == 15 ? -300 : 100);
  }
  bed.mainQueue().advance(std::chrono::milliseconds(1000));
  log.clear();
  voiceRoad().bluetoothBridgeDidStopVoice(bridge);
  const std::string operation = std::to_string(diagnosticsOf(bridge).operationID());
  EXPECT_EQ(streamLines(),
            (VoiceLines{
                "ATVV STREAM summary trace=1 model=rc001 duration_ms=1000 batches=16 samples=16000 "
                "enqueue_failures=0 route=virtual_audio pending_buffers=" +
                    std::to_string(output().pendingVoiceBuffers()) +
                    " flush=false audio_ready=true expected_batches=67 coverage_pct=100.0 "
                    "operation_id=" +
                    operation +
                    " summary_phase=stop_requested coverage_basis=main_callback_processing "
                    "identifier_drops=0 audio_state={" +
                    output().diagnosticState() + "}",
                "ATVV STREAM tail trace=1 model=rc001 route=virtual_audio fn_pressed_at_stop=false "
                "last_audio_age_ms=1000 tail_ms=300 tail_samples=4800 tail_nonzero=4800 "
                "tail_peak=300 tail_rms=163 final_window_ms=100 final_window_samples=1600 "
                "final_window_nonzero=1600 final_window_peak=300 final_window_rms=244"}));
  EXPECT_FALSE(stream().activeBluetoothVoiceTraceID.has_value());
  EXPECT_FALSE(stream().bluetoothVoiceTraceStartedAt.has_value());
  EXPECT_TRUE(stream().bluetoothVoiceTailDiagnostics.recentSamples.empty());
  EXPECT_FALSE(peer().model().published().isStreaming.get()) << "the session ends at the stop";
  runFor(std::chrono::seconds(2));
  EXPECT_EQ(log.linesStartingWith("AUDIO PLAYBACK drained"),
            (VoiceLines{"AUDIO PLAYBACK drained trace=1 model=rc001 pending_buffers=0"}));
}

TEST_F(XiaomiVoiceRoadTest, onlyAStreamWithoutSamplesRecordsItsStop) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  remote(0).stopStream();
  settle();
  startStream(0);
  decode(bridge, 640);
  remote(0).stopStream();
  settle();
  VoiceLines stops = publicVoiceEvents();
  std::erase_if(stops, [](const std::string& line) {
    return line.find("phase=started") != std::string::npos;
  });
  ASSERT_EQ(stops.size(), 1u) << "a normal stop is no approved event";
  EXPECT_NE(stops[0].find("voice_bluetooth_1"), std::string::npos) << stops[0];
  EXPECT_NE(stops[0].find("reason=no_samples"), std::string::npos) << stops[0];
}

TEST_F(XiaomiVoiceRoadTest, aRemoteThatTimedOutGetsItsFnKeyReleasedAtTheStop) {
  using StopReason = VoiceRemote::StopReason;
  for (const StopReason reason : {StopReason::release, StopReason::timeout}) {
    SCOPED_TRACE(static_cast<int>(reason));
    configureOutput();
    bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::function;
    if (remotes.empty()) {
      connect(kRemoteA);
    }
    startStream(0);
    log.clear();
    remote(0).stopStream(reason);
    settle();
    const VoiceLines forced = log.linesStartingWith("VOICE KEY mode=fn edge=up");
    if (reason == StopReason::timeout) {
      EXPECT_EQ(forced, (VoiceLines{"VOICE KEY mode=fn edge=up result=event_submitted "
                                    "reason=remote_timeout_commit target_response=unknown"}));
    } else {
      EXPECT_TRUE(forced.empty());
    }
  }
}

TEST_F(XiaomiVoiceRoadTest, theKeyIsLetGoOfOnceTheOutputHasPlayedOrGivenUp) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  decode(bridge, 3200);
  log.clear();
  remote(0).stopStream();
  settle();
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand) << "down until played";
  runFor(std::chrono::seconds(1));
  EXPECT_EQ(log.linesStartingWith("VOICE KEY tail_release"),
            (VoiceLines{"VOICE KEY tail_release trace=1 completion=normal"}));
  EXPECT_FALSE(voiceKey().heldVoiceKeyMode.has_value());

  // A drain that never plays is ended by the output's watchdog, and the key with it.
  startStream(0);
  decode(bridge, 3200);
  bed.audioOutputEngines().stallPlayback(true);
  log.clear();
  remote(0).stopStream();
  runFor(std::chrono::milliseconds(9900));
  EXPECT_TRUE(log.linesStartingWith("VOICE KEY tail_release").empty());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::leftCommand);
  runFor(std::chrono::milliseconds(500));
  EXPECT_EQ(log.linesStartingWith("VOICE KEY tail_release"),
            (VoiceLines{"VOICE KEY tail_release trace=2 completion=forced"}));
  EXPECT_FALSE(voiceKey().heldVoiceKeyMode.has_value());
}

TEST_F(XiaomiVoiceRoadTest, aSleepMidStreamWaitsForTheStopToReleaseTheOutput) {
  configureOutput();
  neutralizeVoiceKey();
  XiaomiBluetoothBridge& bridge = connect(kRemoteA);
  startStream(0);
  decode(bridge, 640);
  log.clear();
  bed.model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
  settle();
  const VoiceLines deferred = log.linesStartingWith("SYSTEM AUDIO suspend_deferred");
  ASSERT_EQ(deferred.size(), 1u);
  EXPECT_NE(deferred[0].find(" bluetooth_voice=true "), std::string::npos) << deferred[0];
  if (voiceRoad().bluetoothVoiceActive()) {
    remote(0).stopStream();
    settle();
  }
  const VoiceLines releases = log.linesStartingWith("AUDIO RELEASE requested");
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_TRUE(releases[0].starts_with(
      "AUDIO RELEASE requested reason=system_suspended_after_bluetooth_voice "))
      << releases[0];
}

TEST_F(XiaomiVoiceRoadTest, aSpokenStreamFromPressToReleaseMatchesItsGoldenLines) {
  configureOutput();
  neutralizeVoiceKey();
  connect(kRemoteA);
  // 60 frames of a 440 Hz tone, as the remote encodes them.
  std::vector<std::int16_t> tone(60 * 240);
  for (std::size_t index = 0; index < tone.size(); ++index) {
    tone[index] = static_cast<std::int16_t>(
        8000.0 * std::sin(2.0 * 3.141592653589793 * 440.0 * static_cast<double>(index) / 16000.0));
  }
  lumaro::platform::ImaAdpcmEncoder encoder;
  log.clear();
  remote(0).askToOpenMicrophone();
  settle();
  remote(0).streamAudio(encoder.encode(tone));
  remote(0).finishStream();
  runFor(std::chrono::seconds(3));

  std::string timeline;
  for (const std::string& line : log.lines()) {
    const bool coordinatorStream =
        line.starts_with("ATVV STREAM ") && std::islower(static_cast<unsigned char>(line[12]));
    if (coordinatorStream || line.starts_with("ATVV AUDIO routed") ||
        line.starts_with("ATVV AUDIO flush") || line.starts_with("VOICE KEY") ||
        line.starts_with("AUDIO PLAYBACK")) {
      timeline += line + "\n";
    }
  }
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/model/bluetooth_voice/spoken_stream.golden",
                                        timeline);
}

}  // namespace
}  // namespace kestrune
