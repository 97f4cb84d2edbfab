// What the Bluetooth remotes do with the reports of their Xiaomi bridges, alone on the simulated
// host and virtual time over a recording fake of their port: the public event of each state, the
// telemetry held until a remote has a profile and shown only while its bridge is ready, what a
// remote coming and going asks of the other roads, the card refresh after a manual retry; then
// the status each device card shows, and the Siri Remote component's state and install.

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
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/audio/DunsaloDevice.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/model/BluetoothRemotesTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using ReportLines = std::vector<std::string>;
using ReportState = BluetoothBridgeState;

const lumaro::Uuid kReportingProfile = *lumaro::Uuid::parse("B0A70000-0000-4000-8000-000000000001");
const lumaro::Uuid kReportingPeripheral =
    *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000B1");
// A remote the role has no profile for.
const lumaro::Uuid kUnknownPeripheral =
    *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000B2");
const lumaro::Uuid kChromecastCard = *lumaro::Uuid::parse("B0A70000-0000-4000-8000-000000000003");
const lumaro::Uuid kSiriCard = *lumaro::Uuid::parse("B0A70000-0000-4000-8000-000000000004");
const std::string kReportOutputUID(lumaro::platform::kDunsaloDeviceUID);

// The role of a started coordinator, with one Xiaomi remote's profile, whose bridges are driven
// by the reports a test makes: the simulated Bluetooth host answers nothing here.
class BridgeReportTest : public ::testing::Test {
 protected:
  BridgeReportTest() {
    testbed.settings().profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
        kestrune::test::remoteProfile(kReportingProfile, XiaomiRemoteModel::rc001,
                                      kReportingPeripheral),
        kestrune::test::remoteProfile(kChromecastCard, XiaomiRemoteModel::chromecastVoiceRemote),
        kestrune::test::remoteProfile(kSiriCard, XiaomiRemoteModel::appleSiriRemoteA2854)};
    testbed.holdBluetoothAnswers();
    bluetooth.make();
    bluetooth.port().isStarted = true;
  }

  BluetoothRemotes& remotes() { return bluetooth.remotes(); }
  kestrune::test::RecordingBluetoothRemotesPort& port() { return bluetooth.port(); }
  BridgeAppModelPublished& published() { return bluetooth.published(); }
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
    if (remotes().bluetoothBridge(peripheral) == nullptr) {
      remotes().connectBluetoothIdentifier(peripheral, false);
    }
    return *remotes().bluetoothBridge(peripheral);
  }
  void report(const lumaro::Uuid& peripheral, const ReportState& state) {
    remotes().bluetoothBridgeDidChangeState(bridgeOf(peripheral), state);
  }
  XiaomiBluetoothBridgeDelegate& delegate() { return remotes(); }
  // The public events of the given component in the application's log.
  ReportLines publicEvents(std::string_view component) {
    AppLogger& logger = testbed.application().logger();
    logger.flush();
    ReportLines events;
    const std::string field = "component=" + std::string(component);
    for (const std::string& message :
         lumaro::test::plainTextLogMessages(LogSegmentFiles::plaintextLogURL(logger.logURL()))) {
      if (message.find(field) != std::string::npos) {
        events.push_back(message);
      }
    }
    return events;
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::BluetoothRemotesTestbed bluetooth{testbed};
  lumaro::ScopedLogCapture log;
};

// ---- State reports ----

TEST_F(BridgeReportTest, EachStateIsRecordedAsAPublicConnectionEvent) {
  struct Case {
    ReportState state;
    const char* tokens;
  };
  const Case cases[] = {
      {ReportState::BluetoothUnavailable{LocalizedMessage{"bluetooth.status.off", {}}},
       "phase=failed result=unavailable reason=bluetooth_unavailable"},
      {ReportState::Ready{"MI RC"}, "phase=completed result=connected reason=ready"},
      {ReportState::Failed{LocalizedMessage{"bluetooth.status.failed", {}}},
       "phase=failed result=failed reason=bridge_failed"},
      {ReportState::Stopped{}, "phase=stopped result=stopped reason=bridge_stopped"},
      {ReportState::Scanning{}, "phase=started result=pending reason=scanning"},
      {ReportState::Connecting{}, "phase=started result=pending reason=connecting"},
      {ReportState::Discovering{}, "phase=started result=pending reason=discovering"},
      {ReportState::Reconnecting{}, "phase=started result=pending reason=reconnecting"},
  };
  for (const Case& c : cases) {
    report(kReportingPeripheral, c.state);
  }
  const ReportLines events = publicEvents("remote");
  ASSERT_EQ(events.size(), std::size(cases));
  for (std::size_t index = 0; index < events.size(); ++index) {
    SCOPED_TRACE(cases[index].tokens);
    const std::string& event = events[index];
    for (const std::string& field :
         {std::string("action=connection"), std::string("source=bluetooth"),
          std::string("remote_model_family=xiaomi"), std::string(cases[index].tokens)}) {
      EXPECT_NE(event.find(field), std::string::npos) << event;
    }
    // The output kind and the voice tool belong to other components' events.
    EXPECT_EQ(event.find("audio_device_kind="), std::string::npos) << event;
    EXPECT_EQ(event.find("voice_tool="), std::string::npos) << event;
  }
}

TEST_F(BridgeReportTest, ABridgeTheRoleDoesNotKeepSpeaksForNobody) {
  report(kReportingPeripheral, ReportState::Ready{"MI RC"});
  EXPECT_EQ(remotes().readyBluetoothBridgeCount(), 1);
  EXPECT_EQ(published().connectedRemoteProfileIDs.get(), std::set<lumaro::Uuid>{kReportingProfile});
  EXPECT_EQ(publicEvents("remote").size(), 1U);

  // A bridge of the same remote that the role did not make: neither its state nor its
  // telemetry counts.
  ATVVStreamCounter streams;
  RemoteConnectionRecovery recovery;
  XiaomiBluetoothBridge::Configuration configuration;
  configuration.targetIdentifier = kReportingPeripheral;
  XiaomiBluetoothBridge foreign(
      XiaomiBluetoothBridge::Services{.bluetooth = testbed.bluetooth(),
                                      .queue = testbed.mainQueue(),
                                      .random = *testbed.application().host().random,
                                      .streams = streams},
      remotes(), std::move(configuration), recovery);
  remotes().bluetoothBridgeDidChangeState(foreign, ReportState::Reconnecting{});
  delegate().bluetoothBridgeDidUpdateBatteryLevel(foreign, 40);
  EXPECT_EQ(remotes().readyBluetoothBridgeCount(), 1);
  EXPECT_FALSE(published().remoteBatteryLevels.get().contains(kReportingProfile));
  EXPECT_EQ(publicEvents("remote").size(), 1U);
}

TEST_F(BridgeReportTest, OnlyANewlyReadyRemoteAsksForTheHIDSettings) {
  report(kReportingPeripheral, ReportState::Ready{"MI RC"});
  report(kReportingPeripheral, ReportState::Ready{"MI RC"});
  report(kReportingPeripheral, ReportState::Reconnecting{});
  report(kReportingPeripheral, ReportState::Ready{"MI RC"});
  EXPECT_EQ(port().callsStartingWith("bridgeDidBecomeReady"),
            (ReportLines{"bridgeDidBecomeReady true", "bridgeDidBecomeReady false",
                         "bridgeDidBecomeReady true"}));
  EXPECT_EQ(port().callsStartingWith("lastReadyBridgeWentAway"),
            ReportLines{"lastReadyBridgeWentAway"});
}

// ---- Telemetry ----

TEST_F(BridgeReportTest, TelemetryBeforeTheProfileIsBufferedAndShownOnceReady) {
  XiaomiBluetoothBridge& bridge = bridgeOf(kUnknownPeripheral);
  delegate().bluetoothBridgeDidUpdateBatteryLevel(bridge, 80);
  delegate().bluetoothBridgeDidIdentifyRemoteModel(bridge, XiaomiRemoteModel::rc003);
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE_TELEMETRY"),
            (ReportLines{"REMOTE PROFILE_TELEMETRY phase=buffered result=deferred "
                         "reason=handshake_pending kind=battery",
                         "REMOTE PROFILE_TELEMETRY phase=buffered result=deferred "
                         "reason=handshake_pending kind=model"}));
  EXPECT_FALSE(settings().profiles().profileID(kUnknownPeripheral).has_value());

  report(kUnknownPeripheral, ReportState::Ready{"MI RC"});
  const auto profileID = settings().profiles().profileID(kUnknownPeripheral);
  ASSERT_TRUE(profileID.has_value());
  EXPECT_EQ(published().remoteBatteryLevels.get().at(*profileID), 80);
  EXPECT_EQ(settings().profiles().settingsModel(*profileID), XiaomiRemoteModel::rc003);
}

TEST_F(BridgeReportTest, TelemetryOfARemoteThatDropsBeforeReadyIsDiscarded) {
  XiaomiBluetoothBridge& bridge = bridgeOf(kUnknownPeripheral);
  delegate().bluetoothBridgeDidUpdateBatteryLevel(bridge, 80);
  delegate().bluetoothBridgeDidIdentifyRemoteModel(bridge, XiaomiRemoteModel::rc003);
  // A power state reported and withdrawn leaves nothing buffered.
  delegate().bluetoothBridgeDidUpdatePowerState(bridge, RemotePowerState::charging);
  delegate().bluetoothBridgeDidUpdatePowerState(bridge, std::nullopt);
  log.clear();

  report(kUnknownPeripheral, ReportState::Reconnecting{});
  EXPECT_EQ(log.linesStartingWith("REMOTE PROFILE_TELEMETRY"),
            (ReportLines{"REMOTE PROFILE_TELEMETRY phase=cancelled result=discarded "
                         "reason=bridge_not_ready battery=true power=false model=true"}));

  report(kUnknownPeripheral, ReportState::Ready{"MI RC"});
  const auto profileID = settings().profiles().profileID(kUnknownPeripheral);
  ASSERT_TRUE(profileID.has_value());
  EXPECT_TRUE(published().remoteBatteryLevels->empty());
  EXPECT_TRUE(published().remotePowerStates->empty());
  EXPECT_EQ(settings().profiles().settingsModel(*profileID), XiaomiRemoteModel::unknown);
}

TEST_F(BridgeReportTest, ShownLevelsAreClampedAndGoneWhenAbsentOrNoLongerReady) {
  report(kReportingPeripheral, ReportState::Ready{"MI RC"});
  XiaomiBluetoothBridge& bridge = bridgeOf(kReportingPeripheral);
  struct Case {
    std::optional<int> reported;
    std::optional<int> shown;
  };
  const Case cases[] = {{130, 100}, {-5, 0}, {80, 80}, {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported.value_or(-1000));
    delegate().bluetoothBridgeDidUpdateBatteryLevel(bridge, c.reported);
    const auto& levels = published().remoteBatteryLevels.get();
    const auto shown = levels.find(kReportingProfile);
    EXPECT_EQ(shown == levels.end() ? std::nullopt : std::optional<int>(shown->second), c.shown);
  }
  EXPECT_TRUE(log.linesStartingWith("REMOTE PROFILE_TELEMETRY").empty()) << "nothing buffered";

  delegate().bluetoothBridgeDidUpdateBatteryLevel(bridge, 55);
  delegate().bluetoothBridgeDidUpdatePowerState(bridge, RemotePowerState::charging);
  EXPECT_EQ(published().remotePowerStates.get().at(kReportingProfile), RemotePowerState::charging);
  report(kReportingPeripheral, ReportState::Reconnecting{});
  EXPECT_FALSE(published().remoteBatteryLevels.get().contains(kReportingProfile));
  EXPECT_FALSE(published().remotePowerStates.get().contains(kReportingProfile));
}

// ---- The roads that follow a remote ----

TEST_F(BridgeReportTest, ARemoteComingAndGoingIsToldToTheOtherRoads) {
  // Before any remote has been connected, Bluetooth is still coming up.
  report(kReportingPeripheral, ReportState::Scanning{});
  EXPECT_EQ(port().callsStartingWith("remotesDid"),
            ReportLines{"remotesDidDisconnect before_first_connection"});
  port().calls.clear();

  report(kReportingPeripheral, ReportState::Ready{"MI RC"});
  report(kUnknownPeripheral, ReportState::Reconnecting{});
  report(kReportingPeripheral, ReportState::Reconnecting{});
  EXPECT_EQ(
      port().callsStartingWith("remote"),
      (ReportLines{"remotesDidConnect", "remoteBridgeWentAway " + kUnknownPeripheral.uuidString(),
                   "remotesDidConnect", "remoteBridgeWentAway " + kReportingPeripheral.uuidString(),
                   "remotesDidDisconnect"}));
}

// ---- Recovery status ----

TEST_F(BridgeReportTest, TheCardIsRefreshedWhenTheManualRetryPauseEnds) {
  XiaomiBluetoothBridge& bridge = bridgeOf(kReportingPeripheral);
  RemoteConnectionRecovery& recovery = bridge.recovery();
  const lumaro::MonotonicTime started = testbed.mainQueue().clock().uptime();
  // Whatever the bridge's start opened ends first; then a manual retry ends without the remote.
  recovery.finish(started, true);
  ASSERT_TRUE(recovery.begin(true, started));
  recovery.finish(started, false);
  advance(std::chrono::seconds(2));

  report(kReportingPeripheral, ReportState::Stopped{});
  EXPECT_EQ(published().remoteRecoveryStates.get().at(kReportingProfile),
            RemoteConnectionRecoveryStatus::notFound);

  int changes = 0;
  const lumaro::Subscription counting =
      bluetooth.objectWillChange().connect([&changes] { ++changes; });
  advance(std::chrono::milliseconds(2999));
  EXPECT_EQ(changes, 0);
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(changes, 1) << "5 s after the manual retry ended";
  advance(std::chrono::seconds(10));
  EXPECT_EQ(changes, 1) << "once";

  // A recovery that waits to resume after waking shows as waiting.
  recovery.setNeedsResume(true);
  report(kReportingPeripheral, ReportState::Reconnecting{});
  EXPECT_EQ(published().remoteRecoveryStates.get().at(kReportingProfile),
            RemoteConnectionRecoveryStatus::waiting);
}

// ---- Card status ----

// The connected remotes, each with its voice path ready: the output ready for the selected
// device, the Xiaomi remote's bridge ready, the Chromecast link connected and the Siri Remote's
// audio ready; custom mapping off.
class RemoteCardStatusTest : public BridgeReportTest {
 protected:
  RemoteCardStatusTest() {
    report(kReportingPeripheral, ReportState::Ready{"MI RC"});
    settings().voiceAudio().selectedAudioDeviceUID = kReportOutputUID;
    settings().preferences().customMappingEnabled = false;
    published().audioStatus = LocalizedMessage{"audio.output.current_format", {}};
    published().isAudioOutputReady = true;
    published().chromecastStatus = ChromecastLinkStatus::Connected{"Chromecast"};
    published().siriRemoteAudioStatus = std::string("ready");
    // A Siri Remote cannot connect in this build; the screenshots' canned connection shows one.
    remotes().showScreenshotConnection(
        std::set<lumaro::Uuid>{kReportingProfile, kChromecastCard, kSiriCard},
        LocalizedMessage{"common.status.connected", {}});
  }
  RemoteDeviceCardStatus cardStatus(const lumaro::Uuid& profileID, bool history = true) {
    for (const RemoteDeviceProfile& profile : settings().profiles().remoteDeviceProfiles.get()) {
      if (profile.id == profileID) {
        return remotes().remoteCardStatus(profile, history);
      }
    }
    ADD_FAILURE() << "no profile";
    return RemoteDeviceCardStatus::disconnected;
  }
};

TEST_F(RemoteCardStatusTest, ConnectedCardsCombineTheirButtonsAndVoice) {
  // Mapping off: the system handles the buttons, except that the Chromecast remote's are not
  // known to arrive.
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::connected);
  EXPECT_EQ(cardStatus(kChromecastCard), RemoteDeviceCardStatus::confirming);

  // No selected output fails the voice of every remote.
  settings().voiceAudio().selectedAudioDeviceUID = std::string();
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::voiceFailed);
  settings().voiceAudio().selectedAudioDeviceUID = kReportOutputUID;

  // A voice key other than Fn, not neutralized, with the readback not known yet.
  settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::checking);
  EXPECT_EQ(cardStatus(kSiriCard), RemoteDeviceCardStatus::connected) << "no mapped voice key";
  settings().voiceAudio().voiceKeyMode = VoiceKeyMode::function;

  // Mapping on with input monitoring missing, and the output failed.
  settings().preferences().customMappingEnabled = true;
  port().permissions =
      HIDPermissionSnapshot{.inputMonitoringGranted = false, .accessibilityGranted = true};
  published().audioStatus = LocalizedMessage{"audio.output.configure_failed", {}};
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::deviceFailed);
  published().audioStatus = LocalizedMessage{"audio.output.current_format", {}};
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::buttonsFailed);

  // Both permissions granted: each model's own button readiness.
  port().permissions =
      HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = true};
  EXPECT_EQ(cardStatus(kSiriCard), RemoteDeviceCardStatus::confirming) << "buttons not linked";
  port().chromecastHIDIsPresent = false;
  EXPECT_EQ(cardStatus(kChromecastCard), RemoteDeviceCardStatus::buttonsFailed);
  auto readiness = published().remoteButtonReadiness.get();
  readiness[kReportingProfile] = RemoteFunctionReadiness::ready;
  published().remoteButtonReadiness = readiness;
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::connected);

  // The voice waits for an output that is not ready yet.
  published().audioStatus = LocalizedMessage{"audio.output.none_selected", {}};
  published().isAudioOutputReady = false;
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::confirming);
}

TEST_F(RemoteCardStatusTest, ADisconnectedCardShowsItsRecoveryOnlyInHistory) {
  remotes().showScreenshotConnection(std::set<lumaro::Uuid>{},
                                     LocalizedMessage{"connection.history.empty", {}});
  remotes().showScreenshotRecoveryStates(std::map<lumaro::Uuid, RemoteConnectionRecoveryStatus>{
      {kReportingProfile, RemoteConnectionRecoveryStatus::recovering},
      {kChromecastCard, RemoteConnectionRecoveryStatus::recovering},
      {kSiriCard, RemoteConnectionRecoveryStatus::recovering}});
  EXPECT_EQ(cardStatus(kReportingProfile, true), RemoteDeviceCardStatus::connecting);
  EXPECT_EQ(cardStatus(kReportingProfile, false), RemoteDeviceCardStatus::disconnected);
  EXPECT_EQ(cardStatus(kChromecastCard, true), RemoteDeviceCardStatus::disconnected);
  EXPECT_EQ(cardStatus(kSiriCard, true), RemoteDeviceCardStatus::disconnected);
}

TEST_F(RemoteCardStatusTest, TheScreenshotFixturesOverrideTheCard) {
  const RemoteDeviceCardStatusDisplay display{.status = RemoteDeviceCardStatus::connected,
                                              .isVerifying = true};
  remotes().showScreenshotCardStatuses({{kReportingProfile, RemoteDeviceCardStatus::paused}},
                                       {{kSiriCard, display}});
  EXPECT_EQ(cardStatus(kReportingProfile), RemoteDeviceCardStatus::paused);
  EXPECT_EQ(remotes().remoteCardStatusDisplayOverride(kSiriCard), display);
  EXPECT_EQ(remotes().remoteCardStatusDisplayOverride(kReportingProfile), std::nullopt);
}

// ---- Siri Remote component ----

TEST_F(BridgeReportTest, TheComponentIsFoundByItsFilesUnderTheSystemRoot) {
  EXPECT_EQ(remotes().siriRemoteComponentDiagnosticState(), SiriRemoteComponentDiagnosticState{});

  for (const char* path : {"Library/PrivilegedHelperTools/com.pw271x.Lumaro.AppleRemoteHCIService",
                           "Library/LaunchDaemons/com.pw271x.Lumaro.AppleRemoteHCIService.plist",
                           "var/db/receipts/com.pw271x.Kestrune.siri-remote.plist"}) {
    const std::filesystem::path file = testbed.systemRoot() / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  EXPECT_EQ(remotes().siriRemoteComponentDiagnosticState(),
            (SiriRemoteComponentDiagnosticState{.buildSupported = false,
                                                .installerReceiptPresent = true,
                                                .helperPresent = true,
                                                .launchDaemonPresent = true}));
}

TEST_F(BridgeReportTest, AnUnchangedComponentStateIsLoggedOnlyWhenForced) {
  const std::string absent =
      "build_supported=false installer_receipt_present=false helper_present=false "
      "launch_daemon_present=false component_installed=false";
  settings().preferences().siriRemoteEnabled = false;
  remotes().logSiriRemoteComponentState("onboarding_failure", false);
  remotes().logSiriRemoteComponentState("onboarding_failure", false);
  remotes().logSiriRemoteComponentState("diagnostics", true);
  settings().preferences().siriRemoteEnabled = true;
  remotes().logSiriRemoteComponentState("onboarding_failure", false);
  EXPECT_EQ(log.linesStartingWith("SIRI REMOTE COMPONENT"),
            (ReportLines{"SIRI REMOTE COMPONENT state trigger=onboarding_failure " + absent +
                             " enabled=false needs_user_action=false audio_status=disabled",
                         "SIRI REMOTE COMPONENT state trigger=diagnostics " + absent +
                             " enabled=false needs_user_action=false audio_status=disabled",
                         "SIRI REMOTE COMPONENT state trigger=onboarding_failure " + absent +
                             " enabled=true needs_user_action=false audio_status=disabled"}));
}

TEST_F(BridgeReportTest, AnInstallIsDeferredWhileVoiceRunsAndOtherwiseUnsupported) {
  const std::string fields =
      "build_supported=false installer_receipt_present=false helper_present=false "
      "launch_daemon_present=false component_installed=false";
  published().isStreaming = true;
  remotes().installSiriRemoteComponent("onboarding");
  EXPECT_EQ(log.linesStartingWith("APPLE REMOTE COMPONENT_INSTALL"),
            ReportLines{"APPLE REMOTE COMPONENT_INSTALL phase=skipped result=deferred "
                        "reason=voice_session_active source=onboarding " +
                        fields});
  EXPECT_EQ(log.linesStartingWith("SIRI REMOTE COMPONENT state trigger=install_requested").size(),
            1U);

  log.clear();
  published().isStreaming = false;
  remotes().installSiriRemoteComponent("onboarding");
  EXPECT_EQ(log.linesStartingWith("SIRI REMOTE COMPONENT state trigger=install_requested").size(),
            1U)
      << "forced, though unchanged";
  EXPECT_EQ(log.linesStartingWith("APPLE REMOTE COMPONENT_INSTALL"),
            (ReportLines{"APPLE REMOTE COMPONENT_INSTALL phase=requested action=install "
                         "source=onboarding " +
                             fields,
                         "APPLE REMOTE COMPONENT_INSTALL phase=failed result=unsupported "
                         "reason=build_without_siri_remote " +
                             fields}));
}

}  // namespace
}  // namespace kestrune
