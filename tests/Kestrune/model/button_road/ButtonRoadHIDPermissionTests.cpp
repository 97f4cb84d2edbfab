// The button road's permission prompts, key-mapping recovery and voice-key changes on the
// simulated host and virtual time, over a fake of its port: one prompt at a time and once per
// request session, the user's own requests, the recovery's back-off to exhaustion and each way it
// ends, and the refused, deferred and applied changes of the voice key and its tap mode.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/ButtonRoadTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using Testbed = kestrune::test::BridgeAppModelTestbed;

// The remote's keyboard service appears, so that the next mapping matches it.
void attachKeyboardService(Testbed& bed) {
  bed.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
}

class ButtonRoadHIDPermissionTest : public ::testing::Test {
 protected:
  // The road of a started coordinator.
  ButtonRoad& makeRoad() {
    ButtonRoad& made = buttons.make();
    buttons.port().isStarted = true;
    return made;
  }
  ButtonRoad& road() { return buttons.road(); }
  test::RecordingButtonRoadPort& port() { return buttons.port(); }
  int inputMonitoringPrompts() { return bed.hidManagers().listenAccessRequestCount(); }
  int accessibilityPrompts() { return bed.accessibility().trustPromptCount(); }
  Lines recoveryLines() { return log.linesStartingWith("HID MAPPING RECOVERY"); }
  void advance(lumaro::Duration duration) { bed.mainQueue().advance(duration); }

  Testbed bed;
  test::ButtonRoadTestbed buttons{bed};
  lumaro::ScopedLogCapture log;
};

TEST_F(ButtonRoadHIDPermissionTest, PromptsComeOneAtATimeAndOncePerSession) {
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
    testbed.settings().preferences().customMappingEnabled = c.customMapping;
    testbed.hidManagers().setListenAccess(false);
    testbed.accessibility().setTrusted(false);
    test::ButtonRoadTestbed own(testbed);
    ButtonRoad& fresh = own.make();
    for (std::size_t call = 0; call < c.prompts.size(); ++call) {
      if (call == 2) {
        testbed.hidManagers().setListenAccess(true);
      }
      fresh.requestNextHIDPermissionIfNeeded(c.tapMode, c.modifierVoiceKey);
      EXPECT_EQ(testbed.hidManagers().listenAccessRequestCount(), c.prompts[call].first) << call;
      EXPECT_EQ(testbed.accessibility().trustPromptCount(), c.prompts[call].second) << call;
    }
  }
}

TEST_F(ButtonRoadHIDPermissionTest, TheUsersOwnRequestPromptsAgainAndOpensThePane) {
  bed.accessibility().setTrusted(false);
  makeRoad();
  road().setAutomaticHIDPermissionRequestsDeferred(true);
  road().requestNextHIDPermissionIfNeeded(false, true);
  EXPECT_EQ(accessibilityPrompts(), 0) << "deferred";

  road().requestAccessibilityPermission();
  road().requestAccessibilityPermission();

  EXPECT_EQ(accessibilityPrompts(), 2);
  EXPECT_FALSE(road().automaticHIDPermissionRequestsDeferred());
  EXPECT_EQ(
      port().callsStartingWith("openPrivacyPane"),
      (Lines{"openPrivacyPane Privacy_Accessibility", "openPrivacyPane Privacy_Accessibility"}));
  // An automatic run after it shows nothing more.
  road().requestNextHIDPermissionIfNeeded(false, true);
  EXPECT_EQ(accessibilityPrompts(), 2);
}

TEST_F(ButtonRoadHIDPermissionTest, TheUsersInputMonitoringRequestAsksOnceForTheSession) {
  bed.hidManagers().setListenAccess(false);
  bed.settings().preferences().customMappingEnabled = true;
  makeRoad();
  road().requestInputMonitoringPermission();
  EXPECT_EQ(inputMonitoringPrompts(), 1);
  EXPECT_EQ(port().callsStartingWith("openPrivacyPane"),
            Lines{"openPrivacyPane Privacy_ListenEvent"});
  // The automatic prompts count it as this session's request.
  road().requestNextHIDPermissionIfNeeded(false, false);
  EXPECT_EQ(inputMonitoringPrompts(), 1);
}

TEST_F(ButtonRoadHIDPermissionTest, RecoveryBacksOffFiveTimesThenReportsExhaustion) {
  makeRoad();
  port().readyBridges = 1;
  log.clear();
  road().scheduleHIDMappingRecoveryIfNeeded(false, true);
  advance(std::chrono::seconds(20));
  road().scheduleHIDMappingRecoveryIfNeeded(false, true);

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

TEST_F(ButtonRoadHIDPermissionTest, RecoveryStartsOnlyWithWhatItNeeds) {
  makeRoad();
  // No ready bridge.
  road().scheduleHIDMappingRecoveryIfNeeded(true, true);
  // Not started.
  port().isStarted = false;
  road().scheduleHIDMappingRecoveryIfNeeded(false, false);
  EXPECT_TRUE(recoveryLines().empty());
  EXPECT_EQ(road().hidMappingRecoveryAttempt(), 0);

  // A monitor's failed verification needs no bridge; a second request adds nothing.
  port().isStarted = true;
  road().scheduleHIDMappingRecoveryIfNeeded(false, false);
  road().scheduleHIDMappingRecoveryIfNeeded(false, false);
  EXPECT_EQ(recoveryLines(),
            Lines{"HID MAPPING RECOVERY scheduled attempt=1 delay_ms=500 ready_bridges=0 "
                  "trigger=device_verification"});
}

TEST_F(ButtonRoadHIDPermissionTest, AnAttemptWhoseConditionsChangedIsCancelled) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* reason;
  };
  const Case cases[] = {
      {"no bridge is ready any more", [this] { port().readyBridges = 0; }, "conditions_changed"},
      // The Bluetooth remotes call the attempt off at once when the last ready bridge leaves.
      {"the last ready bridge left",
       [this] { road().cancelHIDMappingRecovery("bluetooth_not_ready"); }, "bluetooth_not_ready"},
      {"the coordinator stopped", [this] { port().isStarted = false; }, "conditions_changed"},
      {"the tap mode matched a service",
       [this] {
         attachKeyboardService(bed);
         road().enableVoiceFnTapMode();
       },
       "conditions_changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bed.accessibility().setTrusted(true);
    makeRoad();
    port().readyBridges = 1;
    road().scheduleHIDMappingRecoveryIfNeeded(false, true);
    log.clear();
    c.change();
    advance(std::chrono::milliseconds(500));
    EXPECT_EQ(
        recoveryLines(),
        Lines{"HID MAPPING RECOVERY cancelled reason=" + std::string(c.reason) + " attempt=1"});
    EXPECT_EQ(road().hidMappingRecoveryAttempt(), 0);
  }
}

TEST_F(ButtonRoadHIDPermissionTest, AMatchedServiceCompletesTheRecoveryOnlyWhenOneRan) {
  makeRoad();
  attachKeyboardService(bed);
  road().applyHIDSettings(true, false);
  EXPECT_TRUE(recoveryLines().empty()) << "attempt 0: nothing to complete";

  Testbed other;
  test::ButtonRoadTestbed otherButtons(other);
  ButtonRoad& otherRoad = otherButtons.make();
  otherButtons.port().isStarted = true;
  otherRoad.scheduleHIDMappingRecoveryIfNeeded(false, false);
  attachKeyboardService(other);
  lumaro::ScopedLogCapture otherLog;
  otherRoad.applyHIDSettings(true, false);
  EXPECT_EQ(otherLog.linesStartingWith("HID MAPPING RECOVERY"),
            Lines{"HID MAPPING RECOVERY completed attempts=1 matched=1"});
  EXPECT_FALSE(otherRoad.isHIDMappingRecoveryPending());
}

TEST_F(ButtonRoadHIDPermissionTest, AVoiceKeyChangeDuringVoiceIsRefused) {
  makeRoad();
  buttons.published().isStreaming = true;
  road().setVoiceKeyMode(VoiceKeyMode::leftOption);
  road().setVoiceKeyMode(VoiceKeyMode::function);  // the current key: nothing
  EXPECT_EQ(log.linesStartingWith("VOICE KEY mode_change"),
            (Lines{"VOICE KEY mode_change requested from=fn to=left_option",
                   "VOICE KEY mode_change_rejected reason=voice_active requested=left_option"}));
  EXPECT_EQ(bed.settings().voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
}

TEST_F(ButtonRoadHIDPermissionTest, AModifierKeyIsStoredOnlyOnceTheTapSessionHasEnded) {
  bed.settings().voiceAudio().voiceFnTapModeEnabled = true;
  bed.accessibility().setTrusted(true);
  makeRoad();
  // The tap session runs: its disable answers once its session has drained.
  port().holdTapSessionDisables = true;

  road().setVoiceKeyMode(VoiceKeyMode::rightCommand);

  EXPECT_FALSE(bed.settings().voiceAudio().voiceFnTapModeEnabled.get()) << "at once";
  EXPECT_EQ(bed.settings().voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function)
      << "still draining";
  EXPECT_EQ(port().callsStartingWith("releaseVoiceKey").size(), 1U);
  EXPECT_EQ(port().callsStartingWith("finishExplicitVoiceInputSourceSession").size(), 1U);
  ASSERT_EQ(port().pendingTapSessionDisables.size(), 1U);
  port().holdTapSessionDisables = false;
  port().pendingTapSessionDisables.front()();
  EXPECT_EQ(bed.settings().voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightCommand);
  EXPECT_EQ(log.linesStartingWith("VOICE KEY mode_change completed"),
            Lines{"VOICE KEY mode_change completed from=fn to=right_command result=applied"});

  // The tap mode exists only with the Fn key.
  road().setVoiceFnTapModeEnabled(true);
  EXPECT_FALSE(bed.settings().voiceAudio().voiceFnTapModeEnabled.get());
}

TEST_F(ButtonRoadHIDPermissionTest, TheTapModeWaitsForItsMappingWhenNoServiceMatches) {
  bed.accessibility().setTrusted(true);
  makeRoad();
  port().readyBridges = 1;

  road().setVoiceFnTapModeEnabled(true);

  EXPECT_TRUE(bed.settings().voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_TRUE(port().callsStartingWith("enableVoiceFnTapSession").empty());
  EXPECT_EQ(log.linesStartingWith("VOICE FN TAP"),
            Lines{"VOICE FN TAP mode_pending_mapping reason=no_matching_service"});
  EXPECT_EQ(recoveryLines(),
            Lines{"HID MAPPING RECOVERY scheduled attempt=1 delay_ms=500 ready_bridges=1 "
                  "trigger=bridge_ready"});

  // Without Accessibility the mode stays off and the prompt is shown.
  Testbed untrusted;
  untrusted.accessibility().setTrusted(false);
  test::ButtonRoadTestbed untrustedButtons(untrusted);
  untrustedButtons.make().setVoiceFnTapModeEnabled(true);
  EXPECT_FALSE(untrusted.settings().voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_EQ(untrusted.accessibility().trustPromptCount(), 1);
}

TEST_F(ButtonRoadHIDPermissionTest, ASelectedSiriRemoteShowsItsButtonMappingStatus) {
  makeRoad();
  const lumaro::Uuid siri = *lumaro::Uuid::parse("0A000000-0000-4000-8000-0000000000A1");
  const lumaro::Uuid xiaomi = *lumaro::Uuid::parse("0A000000-0000-4000-8000-0000000000A2");
  auto& settings = bed.settings();
  settings.profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
      kestrune::test::remoteProfile(siri, XiaomiRemoteModel::appleSiriRemoteA2854),
      kestrune::test::remoteProfile(xiaomi, XiaomiRemoteModel::rc001)};

  struct Case {
    bool customMapping;
    bool listenAccess;
    bool trusted;
    bool connected;
    const char* key;
  };
  const Case cases[] = {
      {false, false, false, true, "button_mapping.status.system_managed"},
      {true, false, true, true, "button_mapping.permission.input_monitoring_required"},
      {true, true, false, true, "button_mapping.permission.accessibility_required"},
      {true, true, true, true, "button_mapping.status.connected"},
      {true, true, true, false, "button_mapping.status.waiting_for_device"},
  };
  settings.profiles().selectedRemoteProfileID = siri;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    settings.preferences().customMappingEnabled = c.customMapping;
    bed.hidManagers().setListenAccess(c.listenAccess);
    bed.accessibility().setTrusted(c.trusted);
    port().connectedSiriRemotes =
        c.connected ? std::set<lumaro::Uuid>{siri} : std::set<lumaro::Uuid>{};
    road().refreshAppleRemoteHIDStatus();
    EXPECT_EQ(buttons.published().hidStatus.get(), (LocalizedMessage{c.key, {}}));
  }

  settings.profiles().selectedRemoteProfileID = xiaomi;
  settings.preferences().customMappingEnabled = false;
  road().refreshAppleRemoteHIDStatus();
  EXPECT_EQ(buttons.published().hidStatus->key, "button_mapping.status.waiting_for_device")
      << "another remote's status is left alone";
}

}  // namespace
}  // namespace kestrune
