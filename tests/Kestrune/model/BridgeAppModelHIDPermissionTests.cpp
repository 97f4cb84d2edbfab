// The coordinator's permission prompts, key-mapping recovery and voice-key changes on the
// simulated host and virtual time: one prompt at a time and once per request session, the
// user's own Accessibility request, the recovery's back-off to exhaustion and each way it ends,
// and the refused, deferred and applied changes of the voice key and its tap mode.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using Testbed = kestrune::test::BridgeAppModelTestbed;

// The remote's keyboard service appears, so that the next mapping matches it.
void attachKeyboardService(Testbed& bed) {
  bed.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
}

class BridgeAppModelHIDPermissionTest : public ::testing::Test {
 protected:
  BridgeAppModelHIDPermissionTest() { bed.holdBluetoothAnswers(); }
  ~BridgeAppModelHIDPermissionTest() override { bed.destroyModel(); }

  BridgeAppModel& makeModel() {
    BridgeAppModel& model = bed.makeModel();
    peer().lifecycle().started = true;
    return model;
  }
  BridgeAppModelTestPeer peer() { return bed.peer(); }
  int inputMonitoringPrompts() { return bed.hidManagers().listenAccessRequestCount(); }
  int accessibilityPrompts() { return bed.accessibility().trustPromptCount(); }
  // As many remotes' bridges ready as asked, each reporting nothing further by itself. Made
  // ready while the coordinator counts as stopped, so that no recovery of a newly ready remote
  // starts of itself.
  void setReadyBridges(int count) {
    peer().lifecycle().started = false;
    BluetoothRemotes& remotes = peer().bluetoothRemotes();
    for (int index = 0; index < kReadyBridgePeripherals; ++index) {
      const lumaro::Uuid peripheral = readyBridgePeripheral(index);
      if (remotes.bluetoothBridge(peripheral) == nullptr && index >= count) {
        continue;
      }
      bed.model().connectBluetoothIdentifier(peripheral, false);
      XiaomiBluetoothBridge& bridge = *remotes.bluetoothBridge(peripheral);
      bridge.setDelegate(nullptr);
      remotes.bluetoothBridgeDidChangeState(
          bridge, index < count ? BluetoothBridgeState(BluetoothBridgeState::Ready{"Xiaomi"})
                                : BluetoothBridgeState(BluetoothBridgeState::Reconnecting{}));
    }
    peer().lifecycle().started = true;
  }
  static constexpr int kReadyBridgePeripherals = 2;
  static lumaro::Uuid readyBridgePeripheral(int index) {
    return *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-00000000D0" + std::to_string(10 + index));
  }
  Lines recoveryLines() { return log.linesStartingWith("HID MAPPING RECOVERY"); }
  void advance(lumaro::Duration duration) { bed.mainQueue().advance(duration); }

  Testbed bed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelHIDPermissionTest, PromptsComeOneAtATimeAndOncePerSession) {
  struct Case {
    const char* name;
    bool customMapping;
    bool tapMode;
    bool modifierVoiceKey;
    // Prompts after each of three calls, Input Monitoring being granted before the third.
    std::vector<std::pair<int, int>> prompts;
  };
  const Case cases[] = {
      {"mapping off, Fn, no tap mode", false, false, false, {{0, 0}, {0, 0}, {0, 0}}},
      {"mapping on", true, false, false, {{1, 0}, {1, 0}, {1, 1}}},
      {"option key, mapping off", false, false, true, {{0, 1}, {0, 1}, {0, 1}}},
      {"tap mode, mapping off", false, true, false, {{0, 1}, {0, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testbed testbed;
    testbed.settings().customMappingEnabled = c.customMapping;
    testbed.hidManagers().setListenAccess(false);
    testbed.accessibility().setTrusted(false);
    testbed.makeModel();
    for (std::size_t call = 0; call < c.prompts.size(); ++call) {
      if (call == 2) {
        testbed.hidManagers().setListenAccess(true);
      }
      testbed.peer().requestNextHIDPermissionIfNeeded(c.tapMode, c.modifierVoiceKey);
      EXPECT_EQ(testbed.hidManagers().listenAccessRequestCount(), c.prompts[call].first) << call;
      EXPECT_EQ(testbed.accessibility().trustPromptCount(), c.prompts[call].second) << call;
    }
    testbed.destroyModel();
  }
}

TEST_F(BridgeAppModelHIDPermissionTest, TheUsersOwnRequestPromptsAgainAndOpensThePane) {
  bed.accessibility().setTrusted(false);
  makeModel();
  bed.model().setAutomaticHIDPermissionRequestsDeferred(true);
  peer().requestNextHIDPermissionIfNeeded(false, true);
  EXPECT_EQ(accessibilityPrompts(), 0) << "deferred";

  bed.model().requestAccessibilityPermission();
  bed.model().requestAccessibilityPermission();

  EXPECT_EQ(accessibilityPrompts(), 2);
  EXPECT_FALSE(bed.model().automaticHIDPermissionRequestsDeferred());
  const std::vector<std::string> opened = bed.workspace().openedURLs();
  ASSERT_EQ(opened.size(), 2U);
  EXPECT_NE(opened[0].find("Privacy_Accessibility"), std::string::npos) << opened[0];
  // An automatic run after it shows nothing more.
  peer().requestNextHIDPermissionIfNeeded(false, true);
  EXPECT_EQ(accessibilityPrompts(), 2);
}

TEST_F(BridgeAppModelHIDPermissionTest, TheUsersInputMonitoringRequestAsksOnceForTheSession) {
  bed.hidManagers().setListenAccess(false);
  bed.settings().customMappingEnabled = true;
  makeModel();
  bed.model().requestInputMonitoringPermission();
  EXPECT_EQ(inputMonitoringPrompts(), 1);
  const std::vector<std::string> opened = bed.workspace().openedURLs();
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_NE(opened[0].find("Privacy_ListenEvent"), std::string::npos) << opened[0];
  // The automatic prompts count it as this session's request.
  peer().requestNextHIDPermissionIfNeeded(false, false);
  EXPECT_EQ(inputMonitoringPrompts(), 1);
}

TEST_F(BridgeAppModelHIDPermissionTest, RecoveryBacksOffFiveTimesThenReportsExhaustion) {
  makeModel();
  setReadyBridges(1);
  log.clear();
  peer().scheduleHIDMappingRecoveryIfNeeded(false, true);
  advance(std::chrono::seconds(20));
  peer().scheduleHIDMappingRecoveryIfNeeded(false, true);

  Lines expected;
  const int delays[] = {500, 1000, 2000, 4000, 8000};
  for (int attempt = 1; attempt <= 5; ++attempt) {
    const std::string n = std::to_string(attempt);
    expected.push_back("HID MAPPING RECOVERY scheduled attempt=" + n +
                       " delay_ms=" + std::to_string(delays[attempt - 1]) +
                       " ready_bridges=1 trigger=bridge_ready");
    expected.push_back("HID MAPPING RECOVERY applying attempt=" + n +
                       " ready_bridges=1 trigger=bridge_ready");
  }
  // Once by the last attempt, once by the later request.
  expected.insert(expected.end(), 2,
                  "HID MAPPING RECOVERY exhausted attempts=5 ready_bridges=1 trigger=bridge_ready");
  EXPECT_EQ(recoveryLines(), expected);
}

TEST_F(BridgeAppModelHIDPermissionTest, RecoveryStartsOnlyWithWhatItNeeds) {
  makeModel();
  // No ready bridge.
  peer().scheduleHIDMappingRecoveryIfNeeded(true, true);
  // Not started.
  peer().lifecycle().started = false;
  peer().scheduleHIDMappingRecoveryIfNeeded(false, false);
  EXPECT_TRUE(recoveryLines().empty());
  EXPECT_EQ(peer().buttons().hidMappingRecoveryAttempt, 0);

  // A monitor's failed verification needs no bridge; a second request adds nothing.
  peer().lifecycle().started = true;
  peer().scheduleHIDMappingRecoveryIfNeeded(false, false);
  peer().scheduleHIDMappingRecoveryIfNeeded(false, false);
  EXPECT_EQ(recoveryLines(),
            Lines{"HID MAPPING RECOVERY scheduled attempt=1 delay_ms=500 ready_bridges=0 "
                  "trigger=device_verification"});
}

TEST_F(BridgeAppModelHIDPermissionTest, AnAttemptWhoseConditionsChangedIsCancelled) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* reason;
  };
  const Case cases[] = {
      // The last ready bridge leaving calls the attempt off at once.
      {"the ready bridge left", [this] { setReadyBridges(0); }, "bluetooth_not_ready"},
      {"the coordinator stopped", [this] { peer().lifecycle().started = false; },
       "conditions_changed"},
      {"the tap mode matched a service",
       [this] {
         attachKeyboardService(bed);
         bed.model().enableVoiceFnTapMode();
       },
       "conditions_changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bed.accessibility().setTrusted(true);
    makeModel();
    setReadyBridges(1);
    peer().scheduleHIDMappingRecoveryIfNeeded(false, true);
    log.clear();
    c.change();
    advance(std::chrono::milliseconds(500));
    EXPECT_EQ(
        recoveryLines(),
        Lines{"HID MAPPING RECOVERY cancelled reason=" + std::string(c.reason) + " attempt=1"});
    EXPECT_EQ(peer().buttons().hidMappingRecoveryAttempt, 0);
  }
}

TEST_F(BridgeAppModelHIDPermissionTest, AMatchedServiceCompletesTheRecoveryOnlyWhenOneRan) {
  makeModel();
  attachKeyboardService(bed);
  bed.model().applyHIDSettings(true, false);
  EXPECT_TRUE(recoveryLines().empty()) << "attempt 0: nothing to complete";

  Testbed other;
  other.holdBluetoothAnswers();
  other.makeModel();
  other.peer().lifecycle().started = true;
  other.peer().scheduleHIDMappingRecoveryIfNeeded(false, false);
  attachKeyboardService(other);
  lumaro::ScopedLogCapture otherLog;
  other.model().applyHIDSettings(true, false);
  EXPECT_EQ(otherLog.linesStartingWith("HID MAPPING RECOVERY"),
            Lines{"HID MAPPING RECOVERY completed attempts=1 matched=1"});
  EXPECT_FALSE(other.peer().buttons().hidMappingRecoveryWorkItem.isPending());
  other.destroyModel();
}

TEST_F(BridgeAppModelHIDPermissionTest, AVoiceKeyChangeDuringVoiceIsRefused) {
  makeModel();
  peer().published().isStreaming = true;
  bed.model().setVoiceKeyMode(VoiceKeyMode::leftOption);
  bed.model().setVoiceKeyMode(VoiceKeyMode::function);  // the current key: nothing
  EXPECT_EQ(log.linesStartingWith("VOICE KEY mode_change"),
            (Lines{"VOICE KEY mode_change requested from=fn to=left_option",
                   "VOICE KEY mode_change_rejected reason=voice_active requested=left_option"}));
  EXPECT_EQ(bed.settings().voiceKeyMode.get(), VoiceKeyMode::function);
}

TEST_F(BridgeAppModelHIDPermissionTest, AModifierKeyIsStoredOnlyOnceTheTapSessionHasEnded) {
  bed.settings().voiceFnTapModeEnabled = true;
  bed.accessibility().setTrusted(true);
  makeModel();
  VoiceFnTapSessionController& session = peer().voiceFnTapSession();
  session.setEnabled(true);
  ASSERT_TRUE(session.startVoice());

  bed.model().setVoiceKeyMode(VoiceKeyMode::rightCommand);

  EXPECT_FALSE(bed.settings().voiceFnTapModeEnabled.get()) << "at once";
  EXPECT_EQ(bed.settings().voiceKeyMode.get(), VoiceKeyMode::function) << "still draining";
  session.stopVoice();
  EXPECT_EQ(bed.settings().voiceKeyMode.get(), VoiceKeyMode::rightCommand);
  EXPECT_EQ(log.linesStartingWith("VOICE KEY mode_change completed"),
            Lines{"VOICE KEY mode_change completed from=fn to=right_command result=applied"});

  // The tap mode exists only with the Fn key.
  bed.model().setVoiceFnTapModeEnabled(true);
  EXPECT_FALSE(bed.settings().voiceFnTapModeEnabled.get());
}

TEST_F(BridgeAppModelHIDPermissionTest, TheTapModeWaitsForItsMappingWhenNoServiceMatches) {
  bed.accessibility().setTrusted(true);
  makeModel();
  setReadyBridges(1);

  bed.model().setVoiceFnTapModeEnabled(true);

  EXPECT_TRUE(bed.settings().voiceFnTapModeEnabled.get());
  EXPECT_FALSE(peer().voiceFnTapSession().isEnabled());
  EXPECT_EQ(log.linesStartingWith("VOICE FN TAP"),
            Lines{"VOICE FN TAP mode_pending_mapping reason=no_matching_service"});
  EXPECT_EQ(recoveryLines(),
            Lines{"HID MAPPING RECOVERY scheduled attempt=1 delay_ms=500 ready_bridges=1 "
                  "trigger=bridge_ready"});

  // Without Accessibility the mode stays off and the prompt is shown.
  Testbed untrusted;
  untrusted.accessibility().setTrusted(false);
  untrusted.makeModel();
  untrusted.model().setVoiceFnTapModeEnabled(true);
  EXPECT_FALSE(untrusted.settings().voiceFnTapModeEnabled.get());
  EXPECT_EQ(untrusted.accessibility().trustPromptCount(), 1);
  untrusted.destroyModel();
}

TEST(BridgeAppModelSiriRemoteHIDStatus, ASelectedSiriRemoteShowsItsButtonMappingStatus) {
  test::BridgeAppModelTestbed testbed;
  BridgeAppModel& model = testbed.makeModel();
  const lumaro::Uuid siri = *lumaro::Uuid::parse("0A000000-0000-4000-8000-0000000000A1");
  const lumaro::Uuid xiaomi = *lumaro::Uuid::parse("0A000000-0000-4000-8000-0000000000A2");
  auto& settings = testbed.settings();
  settings.remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
      kestrune::test::remoteProfile(siri, XiaomiRemoteModel::appleSiriRemoteA2854),
      kestrune::test::remoteProfile(xiaomi, XiaomiRemoteModel::rc001)};

  struct Case {
    bool customMapping;
    bool listenAccess;
    bool trusted;
    const char* key;
  };
  const Case cases[] = {
      {false, false, false, "button_mapping.status.system_managed"},
      {true, false, true, "button_mapping.permission.input_monitoring_required"},
      {true, true, false, "button_mapping.permission.accessibility_required"},
      {true, true, true, "button_mapping.status.waiting_for_device"},
  };
  settings.selectedRemoteProfileID = siri;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    settings.customMappingEnabled = c.customMapping;
    testbed.hidManagers().setListenAccess(c.listenAccess);
    testbed.accessibility().setTrusted(c.trusted);
    testbed.peer().refreshAppleRemoteHIDStatus();
    EXPECT_EQ(model.published().hidStatus.get(), (LocalizedMessage{c.key, {}}));
  }

  settings.selectedRemoteProfileID = xiaomi;
  settings.customMappingEnabled = false;
  testbed.peer().refreshAppleRemoteHIDStatus();
  EXPECT_EQ(model.published().hidStatus->key, "button_mapping.status.waiting_for_device")
      << "another remote's status is left alone";
}

}  // namespace
}  // namespace kestrune
