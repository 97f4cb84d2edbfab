// What the coordinator's other roads do when its Bluetooth remotes report a bridge, on the
// simulated host and virtual time: the HID settings of a newly ready remote, and the voice, the
// voice key's tap session and the output that follow a remote coming and going.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using RoadLines = std::vector<std::string>;
using RoadState = BluetoothBridgeState;

const lumaro::Uuid kRoadProfile = *lumaro::Uuid::parse("B0A70000-0000-4000-8000-000000000001");
const lumaro::Uuid kRoadPeripheral = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000B1");
// A remote the coordinator has no profile for.
const lumaro::Uuid kRoadUnknownPeripheral =
    *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000B2");
const std::string kRoadOutputUID(lumaro::platform::kDunsaloDeviceUID);

// A coordinator that counts as started, with one Xiaomi remote's profile, whose bridges are
// driven by the reports a test makes: the simulated Bluetooth host answers nothing here.
class BridgeReportRoadTest : public ::testing::Test {
 protected:
  BridgeReportRoadTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kRoadProfile, XiaomiRemoteModel::rc001, kRoadPeripheral)};
    testbed.holdBluetoothAnswers();
    testbed.makeModel();
    testbed.peer().markStarted();
  }
  ~BridgeReportRoadTest() override { testbed.destroyModel(); }

  BridgeAppModel& model() { return testbed.model(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  VoiceRoad& voiceRoad() { return testbed.roles().voiceRoad; }
  const BridgeAppModelPublished& published() { return testbed.model().published(); }
  AppSettings& settings() { return testbed.settings(); }
  void settle() {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  }
  void advance(lumaro::Duration by) {
    testbed.mainQueue().advance(by);
    settle();
  }
  // The bridge of a remote, made on first use.
  XiaomiBluetoothBridge& bridgeOf(const lumaro::Uuid& peripheral) {
    if (testbed.roles().bluetoothRemotes.bluetoothBridge(peripheral) == nullptr) {
      model().connectBluetoothIdentifier(peripheral, false);
    }
    return *testbed.roles().bluetoothRemotes.bluetoothBridge(peripheral);
  }
  // The bridge reports to the Bluetooth remotes, its delegate.
  void report(const lumaro::Uuid& peripheral, const RoadState& state) {
    testbed.roles().bluetoothRemotes.bluetoothBridgeDidChangeState(bridgeOf(peripheral), state);
  }
  // An output configured for the virtual device, and nothing else going on.
  void configureOutput() {
    settings().voiceAudio().selectedAudioDeviceUID = kRoadOutputUID;
    std::optional<bool> ready;
    testbed.roles().audioPath.configureVirtualAudioOutput("settings_change",
                                                          [&ready](bool value) { ready = value; });
    settle();
    ASSERT_EQ(ready, true);
  }
  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

// ---- The roads that follow a remote ----

TEST_F(BridgeReportRoadTest, TwoReadyReportsApplyTheHIDSettingsOnce) {
  // Each application of the HID settings rebuilds the monitors, which logs its gating line.
  const auto applications = [this] { return log.linesStartingWith("HID LOCATION_GATING").size(); };
  log.clear();
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  EXPECT_EQ(applications(), 1U) << "applied when ready";

  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  EXPECT_EQ(applications(), 1U) << "not again";

  report(kRoadPeripheral, RoadState::Reconnecting{});
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  EXPECT_EQ(applications(), 2U) << "ready anew";
}

TEST_F(BridgeReportRoadTest, TheStreamingRemoteLeavingReadyEndsItsVoice) {
  testbed.accessibility().setTrusted(true);
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  VoiceKeySessionState& voiceKey = peer().voiceKey();
  voiceKey.voiceKeyLatch.owners.insert(VoiceFunctionKeyLatch::Owner::bluetooth);
  voiceKey.heldVoiceKeyMode = VoiceKeyMode::leftCommand;
  voiceKey.bluetoothVoiceActive = true;
  // The voice road opens the session as an accepted stream does.
  peer().beginVoiceSessionIfNeeded(std::nullopt);
  ASSERT_TRUE(published().isStreaming.get());
  peer().bluetooth().activeBluetoothVoiceDeviceIdentifier = kRoadPeripheral;
  log.clear();

  report(kRoadPeripheral, RoadState::Reconnecting{});

  EXPECT_FALSE(voiceKey.bluetoothVoiceActive);
  EXPECT_EQ(peer().bluetooth().activeBluetoothVoiceDeviceIdentifier, std::nullopt);
  EXPECT_EQ(voiceKey.heldVoiceKeyMode, std::nullopt) << "the voice key is released";
  EXPECT_TRUE(voiceKey.voiceKeyLatch.owners.empty());
  EXPECT_FALSE(published().isStreaming.get()) << "the voice session is ended";
  EXPECT_EQ(voiceKey.voiceSessionID, std::nullopt);
}

TEST_F(BridgeReportRoadTest, AnotherRemoteLeavingReadyLeavesTheVoiceAlone) {
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  peer().voiceKey().bluetoothVoiceActive = true;
  peer().bluetooth().activeBluetoothVoiceDeviceIdentifier = kRoadPeripheral;

  report(kRoadUnknownPeripheral, RoadState::Reconnecting{});

  EXPECT_TRUE(voiceRoad().bluetoothVoiceActive());
}

TEST_F(BridgeReportRoadTest, AReadyRemoteWhileSuspendedDefersTheOutput) {
  model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::sessionDidResignActive);
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  EXPECT_EQ(log.linesStartingWith("AUDIO REBIND"),
            RoadLines{"AUDIO REBIND deferred reason=bluetooth_ready system_suspended=true "
                      "reasons=session_inactive"});
  EXPECT_FALSE(published().isAudioOutputReady.get());
}

TEST_F(BridgeReportRoadTest, AReadyRemoteCallsOffAReleaseInItsDrain) {
  configureOutput();
  // The release waits for the voice still queued to drain.
  ASSERT_TRUE(testbed.roles().audioPath.output().enqueue(std::vector<std::int16_t>(8000, 100), 1));
  testbed.roles().audioPath.releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  ASSERT_TRUE(testbed.roles().audioPath.pendingVirtualAudioRelease().has_value());
  log.clear();

  report(kRoadPeripheral, RoadState::Ready{"MI RC"});

  RoadLines lines;
  for (const std::string& line : log.lines()) {
    if (line.starts_with("AUDIO RELEASE") || line.starts_with("AUDIO HEALTH")) {
      lines.push_back(line);
    }
  }
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(lines[0].starts_with("AUDIO RELEASE cancelled reason=mobile_voice_stopped "))
      << lines[0];
  EXPECT_NE(lines[0].find(" cause=required_again trigger=bluetooth_ready "), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(" ready_bridges=1 "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("AUDIO HEALTH ready reason=bluetooth_ready state={"))
      << lines[1];
  settle();
  EXPECT_TRUE(published().isAudioOutputReady.get());
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE completed").empty());
}

TEST_F(BridgeReportRoadTest, TheLastRemoteLeavingReadyEndsTheTapSessionThenReleasesTheOutput) {
  configureOutput();
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  settle();
  VoiceFnTapSessionController& tapSession = voiceRoad().voiceFnTapSession();
  EXPECT_FALSE(tapSession.isSuspended());
  log.clear();

  report(kRoadPeripheral, RoadState::Reconnecting{});
  EXPECT_TRUE(tapSession.isSuspended());
  const RoadLines requested = log.linesStartingWith("AUDIO RELEASE requested");
  ASSERT_EQ(requested.size(), 1U);
  EXPECT_TRUE(requested[0].starts_with("AUDIO RELEASE requested reason=bluetooth_not_ready "))
      << requested[0];
  settle();
  EXPECT_FALSE(published().isAudioOutputReady.get());
  EXPECT_EQ(log.linesStartingWith("AUDIO RELEASE completed").size(), 1U);
}

// The output the audio start-up configures waits for the first remote: Bluetooth still coming up
// (scanning for it, connecting to it) releases nothing, so the remote finds it playing and its
// first phrase needs no configuration of its own. Once a remote has been connected, one going
// away lets the output go.
TEST_F(BridgeReportRoadTest, TheStartUpsOutputWaitsForTheFirstRemote) {
  settings().voiceAudio().selectedAudioDeviceUID = kRoadOutputUID;
  testbed.roles().audioPath.startAudioSubsystem();
  settle();
  ASSERT_TRUE(published().isAudioOutputReady.get());
  log.clear();

  for (const RoadState& state :
       {RoadState{RoadState::Scanning{}}, RoadState{RoadState::Connecting{}},
        RoadState{RoadState::Discovering{}}}) {
    report(kRoadPeripheral, state);
    settle();
  }
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
  EXPECT_TRUE(testbed.roles().audioPath.output().isReady());

  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  settle();
  const RoadLines health = log.linesStartingWith("AUDIO HEALTH");
  ASSERT_EQ(health.size(), 1U);
  EXPECT_TRUE(health[0].starts_with("AUDIO HEALTH ready reason=bluetooth_ready state={"))
      << health[0];
  EXPECT_TRUE(log.linesStartingWith("AUDIO REBIND").empty()) << "no second configuration";

  report(kRoadPeripheral, RoadState::Reconnecting{});
  settle();
  const RoadLines requested = log.linesStartingWith("AUDIO RELEASE requested");
  ASSERT_EQ(requested.size(), 1U);
  EXPECT_TRUE(requested[0].starts_with("AUDIO RELEASE requested reason=bluetooth_not_ready "))
      << requested[0];
  EXPECT_FALSE(published().isAudioOutputReady.get());
}

TEST_F(BridgeReportRoadTest, TheStartUpsOutputIsLetGoWhenNoRemoteComes) {
  settings().voiceAudio().selectedAudioDeviceUID = kRoadOutputUID;
  testbed.roles().audioPath.startAudioSubsystem();
  settle();
  report(kRoadPeripheral, RoadState::Scanning{});
  settle();
  log.clear();

  // A remote still looked for does not put the idle release off.
  advance(std::chrono::seconds(300));
  report(kRoadPeripheral, RoadState::Connecting{});
  report(kRoadPeripheral, RoadState::Reconnecting{});
  advance(std::chrono::seconds(299));
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
  EXPECT_TRUE(published().isAudioOutputReady.get());

  advance(std::chrono::seconds(1));
  const RoadLines completed = log.linesStartingWith("AUDIO RELEASE completed");
  ASSERT_EQ(completed.size(), 1U);
  EXPECT_TRUE(completed[0].starts_with("AUDIO RELEASE completed reason=idle_timeout "))
      << completed[0];
  EXPECT_FALSE(published().isAudioOutputReady.get());
}

TEST_F(BridgeReportRoadTest, AReadyRemoteKeepsTheOutputUntilTheIdleRelease) {
  // The bridge stays ready: stopped first, it has no timer of its own left to report.
  bridgeOf(kRoadPeripheral).stop();
  settle();
  configureOutput();
  report(kRoadPeripheral, RoadState::Ready{"MI RC"});
  settle();
  log.clear();

  advance(std::chrono::seconds(599));
  EXPECT_TRUE(published().isAudioOutputReady.get());
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());

  advance(std::chrono::seconds(1));
  const RoadLines completed = log.linesStartingWith("AUDIO RELEASE completed");
  ASSERT_EQ(completed.size(), 1U);
  EXPECT_TRUE(completed[0].starts_with("AUDIO RELEASE completed reason=idle_timeout "))
      << completed[0];
  EXPECT_NE(completed[0].find(" ready_bridges=1 "), std::string::npos) << completed[0];
  EXPECT_FALSE(published().isAudioOutputReady.get());
}

}  // namespace
}  // namespace kestrune
