// The button road's HID monitors on the simulated host, over a fake of its port: which monitors a
// start builds, the adoption of a remote found by discovery and the one rebuild after it
// (deferred during voice), what each monitor's status and press callbacks change, and the Siri
// Remote's onboarding trial. The monitors' callbacks are called as a monitor calls them on the
// main queue.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "tests/support/hid_monitor/HIDMonitorCalls.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/ButtonRoadTestbed.h"

namespace kestrune {
namespace {

using kestrune::test::remoteProfile;
using lumaro::Uuid;
using Lines = std::vector<std::string>;

const Uuid kMonitoredSelectedRemote = *Uuid::parse("A1B2C3D4-0000-4000-8000-000000000001");
const Uuid kMonitoredOtherRemote = *Uuid::parse("A1B2C3D4-0000-4000-8000-000000000002");
const Uuid kMonitoredOtherBluetooth = *Uuid::parse("A1B2C3D4-0000-4000-8000-0000000000B2");
const Uuid kMonitoredSiriRemote = *Uuid::parse("A1B2C3D4-0000-4000-8000-000000000003");
const Uuid kMonitoredChromecastRemote = *Uuid::parse("A1B2C3D4-0000-4000-8000-000000000004");

constexpr const char* kLocationGatingLine =
    "HID LOCATION_GATING mode=disabled reason=power_suppression_ids_are_not_device_identity";

RemoteDeviceProfile withHIDFingerprint(RemoteDeviceProfile profile, std::string fingerprint) {
  profile.hidFingerprint = std::move(fingerprint);
  return profile;
}

// Two Xiaomi remotes with fingerprints, the first selected (the second with a Bluetooth
// identifier), and a Siri Remote and a Chromecast remote with fingerprints of their own.
void storeMonitoredRemotes(AppSettings& store) {
  store.profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
      withHIDFingerprint(remoteProfile(kMonitoredSelectedRemote, XiaomiRemoteModel::rc003), "aa01"),
      withHIDFingerprint(
          remoteProfile(kMonitoredOtherRemote, XiaomiRemoteModel::rc001, kMonitoredOtherBluetooth),
          "aa02"),
      withHIDFingerprint(
          remoteProfile(kMonitoredSiriRemote, XiaomiRemoteModel::appleSiriRemoteA2854), "5151"),
      withHIDFingerprint(
          remoteProfile(kMonitoredChromecastRemote, XiaomiRemoteModel::chromecastVoiceRemote),
          "c0c0"),
  };
  store.profiles().selectRemoteProfile(kMonitoredSelectedRemote);
}

class ButtonRoadHIDMonitorTest : public ::testing::Test {
 protected:
  // The remotes above, with custom mapping on.
  void storeRemotes() {
    storeMonitoredRemotes(testbed.settings());
    testbed.settings().preferences().customMappingEnabled = true;
  }
  // The road of a started coordinator.
  ButtonRoad& makeStartedRoad() {
    ButtonRoad& made = buttons.make();
    port().isStarted = true;
    return made;
  }

  ButtonRoad& road() { return buttons.road(); }
  kestrune::test::RecordingButtonRoadPort& port() { return buttons.port(); }
  BridgeAppModelPublished& published() { return buttons.published(); }
  std::set<std::string> monitoredFingerprints() { return road().hidMonitorFingerprints(); }
  kestrune::test::HIDMonitorCalls monitorOf(const std::string& fingerprint) {
    return kestrune::test::HIDMonitorCalls(*road().hidMonitor(fingerprint));
  }
  HIDRemoteMonitor* discoveryMonitor() { return road().discoveryHIDMonitor(); }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::ButtonRoadTestbed buttons{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(ButtonRoadHIDMonitorTest, AStartBuildsTheMonitorsTheSettingsAllow) {
  struct Case {
    const char* name;
    bool customMapping;
    bool storedRemotes;
    OnboardingControlMethod controlMethod;
    std::set<std::string> monitors;
    bool discovery;
    bool systemManaged;
  };
  const Case cases[] = {
      {"mapping on: Xiaomi remotes only",
       true,
       true,
       OnboardingControlMethod::unselected,
       {"aa01", "aa02"},
       true,
       false},
      {"mapping off with a physical remote chosen: back only",
       false,
       false,
       OnboardingControlMethod::physicalRemote,
       {},
       true,
       false},
      {"mapping off with a remote known: back only",
       false,
       true,
       OnboardingControlMethod::unselected,
       {"aa01", "aa02"},
       true,
       false},
      {"mapping off and nothing known",
       false,
       false,
       OnboardingControlMethod::iPhoneApp,
       {},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestrune::test::BridgeAppModelTestbed bed;
    if (c.storedRemotes) {
      storeMonitoredRemotes(bed.settings());
    }
    bed.settings().preferences().customMappingEnabled = c.customMapping;
    bed.settings().onboarding().onboardingControlMethod = c.controlMethod;
    kestrune::test::ButtonRoadTestbed own(bed);
    ButtonRoad& fresh = own.make();
    lumaro::ScopedLogCapture startLog;

    fresh.startHIDMonitors(false);

    const std::set<std::string> keys = fresh.hidMonitorFingerprints();
    for (const std::string& fingerprint : keys) {
      EXPECT_TRUE(fresh.hidMonitor(fingerprint)->profileID().has_value());
    }
    EXPECT_EQ(keys, c.monitors);
    EXPECT_EQ(fresh.discoveryHIDMonitor() != nullptr, c.discovery);
    EXPECT_EQ(own.published().hidStatus->key == "button_mapping.status.system_managed",
              c.systemManaged);
    EXPECT_EQ(startLog.linesStartingWith("HID LOCATION_GATING"), Lines{kLocationGatingLine});
  }
}

TEST_F(ButtonRoadHIDMonitorTest, AnUnknownRemotesFirstPressAdoptsItAndRebuildsOnce) {
  storeRemotes();
  makeStartedRoad();
  road().startHIDMonitors(true);
  HIDRemoteMonitor* discovery = discoveryMonitor();
  ASSERT_NE(discovery, nullptr);
  log.clear();

  const auto answer = kestrune::test::HIDMonitorCalls(*discovery)
                          .onButtonPressed(std::nullopt, "beef", RemoteButton::ok);

  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->shouldPerformAction);
  EXPECT_EQ(testbed.settings().profiles().profileID(std::string_view("beef")), answer->profileID);
  EXPECT_EQ(port().callsStartingWith("selectRemoteProfile"),
            Lines{"selectRemoteProfile " + answer->profileID.uuidString()});
  EXPECT_EQ(published().lastRemoteButtonPress.get(), RemoteButton::ok);
  // The discovery monitor became the remote's own.
  EXPECT_EQ(discoveryMonitor(), nullptr);
  EXPECT_EQ(road().hidMonitor("beef"), discovery);
  EXPECT_EQ(discovery->profileID(), answer->profileID);
  EXPECT_TRUE(log.linesStartingWith("HID MONITOR REBUILD").empty()) << "on a later turn";

  testbed.mainQueue().runDue();

  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD"),
            (Lines{"HID MONITOR REBUILD phase=started reason=discovery_adoption",
                   "HID MONITOR REBUILD phase=completed reason=discovery_adoption"}));
  EXPECT_EQ(monitoredFingerprints(), (std::set<std::string>{"aa01", "aa02", "beef"}));
  ASSERT_NE(discoveryMonitor(), nullptr);
  EXPECT_TRUE(road().hidPowerKeySuppressed()) << "the rebuild keeps the power-key flag";
}

TEST_F(ButtonRoadHIDMonitorTest, DuringVoiceTheRebuildWaitsForTheVoiceStop) {
  storeRemotes();
  makeStartedRoad();
  road().startHIDMonitors(false);
  published().isStreaming = true;
  log.clear();

  kestrune::test::HIDMonitorCalls(*discoveryMonitor())
      .onButtonPressed(std::nullopt, "beef", RemoteButton::ok);
  testbed.mainQueue().runDue();

  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD"),
            Lines{"HID MONITOR REBUILD phase=deferred reason=voice_active"});
  EXPECT_TRUE(road().hidMonitorRebuildPending());
  EXPECT_EQ(discoveryMonitor(), nullptr);

  // A rebuild queued before voice began is deferred when it runs.
  published().isStreaming = false;
  road().scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  published().isStreaming = true;
  log.clear();
  testbed.mainQueue().runDue();
  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD"),
            Lines{"HID MONITOR REBUILD phase=deferred reason=voice_active"});

  // The voice stop asks again.
  published().isStreaming = false;
  log.clear();
  road().scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  testbed.mainQueue().runDue();
  EXPECT_FALSE(road().hidMonitorRebuildPending());
  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD").size(), 2U);
  EXPECT_NE(discoveryMonitor(), nullptr);
}

TEST_F(ButtonRoadHIDMonitorTest, AStatusChangesReadinessAndOnlyTheSelectedRemotesLine) {
  storeRemotes();
  makeStartedRoad();
  road().startHIDMonitors(false);
  const LocalizedMessage before = published().hidStatus.get();
  const LocalizedMessage connected{"button_mapping.status.connected", {}};

  monitorOf("aa02").onStatus(connected);

  EXPECT_EQ(published().remoteButtonReadiness->at(kMonitoredOtherRemote),
            buttonsReadiness("button_mapping.status.connected"));
  EXPECT_EQ(published().hidStatus.get(), before) << "not the selected remote";
  // Its Bluetooth identifier is connected, not by the user's hand.
  EXPECT_EQ(port().callsStartingWith("connectBluetoothIdentifier"),
            Lines{"connectBluetoothIdentifier " + kMonitoredOtherBluetooth.uuidString()});

  monitorOf("aa01").onStatus(connected);
  EXPECT_EQ(published().hidStatus.get(), connected);
  const LocalizedMessage waiting{"button_mapping.status.waiting_for_device", {}};
  kestrune::test::HIDMonitorCalls(*discoveryMonitor()).onStatus(waiting);
  EXPECT_EQ(published().hidStatus.get(), waiting) << "discovery always speaks";

  // With a Siri Remote selected, its own line stands.
  testbed.settings().profiles().selectRemoteProfile(kMonitoredSiriRemote);
  const LocalizedMessage siriLine = published().hidStatus.get();
  kestrune::test::HIDMonitorCalls(*discoveryMonitor()).onStatus(connected);
  monitorOf("aa01").onStatus(LocalizedMessage{"button_mapping.status.disabled", {}});
  EXPECT_EQ(published().hidStatus.get(), siriLine);
}

TEST_F(ButtonRoadHIDMonitorTest, OnlyTheSelectedRemotesHeldButtonsArePublished) {
  storeRemotes();
  makeStartedRoad();
  road().startHIDMonitors(false);
  monitorOf("aa02").onActiveButtons(kMonitoredOtherRemote, {RemoteButton::up});
  EXPECT_TRUE(published().activeRemoteButtons->empty());
  monitorOf("aa01").onActiveButtons(kMonitoredSelectedRemote, {RemoteButton::ok});
  EXPECT_EQ(published().activeRemoteButtons.get(), std::set<RemoteButton>{RemoteButton::ok});
}

TEST_F(ButtonRoadHIDMonitorTest, PressesWhileCapturingOrAtTheControlsStepAreCountedNotPerformed) {
  struct Case {
    const char* name;
    bool editorActive;
    OnboardingControlSource controlSource;
    Lines lines;
  };
  const Case cases[] = {
      {"binding editor",
       true,
       OnboardingControlSource::unselected,
       {"HID BUTTON button=ok path=binding_editor_capture"}},
      {"onboarding controls",
       false,
       OnboardingControlSource::xiaomiRemote,
       {"ONBOARDING CONTROLS button=ok action=suppressed"}},
  };
  storeRemotes();
  testbed.settings().onboarding().onboardingStep = OnboardingStep::controls;
  makeStartedRoad();
  road().startHIDMonitors(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testbed.application().macroFeature().isEditorActive = c.editorActive;
    testbed.settings().onboarding().onboardingControlSource = c.controlSource;
    port().calls.clear();
    log.clear();

    const auto answer =
        monitorOf("aa02").onButtonPressed(kMonitoredOtherRemote, "aa02", RemoteButton::ok);

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->profileID, kMonitoredOtherRemote);
    EXPECT_FALSE(answer->shouldPerformAction);
    EXPECT_EQ(port().callsStartingWith("selectRemoteProfile"),
              Lines{"selectRemoteProfile " + kMonitoredOtherRemote.uuidString()});
    EXPECT_EQ(published().lastRemoteButtonPress.get(), RemoteButton::ok);
    Lines lines = log.linesStartingWith("HID BUTTON");
    for (std::string& line : log.linesStartingWith("ONBOARDING CONTROLS")) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// The selection's refreshes run when a press changes the selection, and on every press of a
// selected Siri Remote, whose status reads the permissions.
TEST_F(ButtonRoadHIDMonitorTest, APressSelectsItsRemoteUnlessItIsSelectedAlready) {
  struct Case {
    const char* name;
    Uuid selected;
    Uuid pressed;
    bool selects;
  };
  const Case cases[] = {
      {"the selected remote", kMonitoredSelectedRemote, kMonitoredSelectedRemote, false},
      {"another remote", kMonitoredSelectedRemote, kMonitoredOtherRemote, true},
      {"the selected Siri Remote", kMonitoredSiriRemote, kMonitoredSiriRemote, true},
  };
  storeRemotes();
  makeStartedRoad();
  road().startHIDMonitors(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testbed.settings().profiles().selectRemoteProfile(c.selected);
    port().calls.clear();

    const auto answer = monitorOf("aa01").onButtonPressed(c.pressed, "aa01", RemoteButton::ok);

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->profileID, c.pressed);
    EXPECT_EQ(port().callsStartingWith("selectRemoteProfile"),
              c.selects ? Lines{"selectRemoteProfile " + c.pressed.uuidString()} : Lines{});
    EXPECT_EQ(published().lastRemoteButtonPress.get(), RemoteButton::ok);
  }
}

TEST_F(ButtonRoadHIDMonitorTest, AnInternalActionSelectsItsRemoteFirst) {
  storeRemotes();
  makeStartedRoad();
  road().startHIDMonitors(false);

  monitorOf("aa02").onInternalAction(kMonitoredOtherRemote, ButtonAction::toggleLongRecording);
  const Lines selected{"selectRemoteProfile " + kMonitoredOtherRemote.uuidString()};
  EXPECT_EQ(port().callsStartingWith("selectRemoteProfile"), selected);
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            Lines{"LONG RECORDING ignored feature_enabled=false"});

  // A monitor without a remote selects nothing.
  kestrune::test::HIDMonitorCalls(*discoveryMonitor())
      .onInternalAction(std::nullopt, ButtonAction::toggleLongRecording);
  EXPECT_EQ(port().callsStartingWith("selectRemoteProfile"), selected);
}

TEST_F(ButtonRoadHIDMonitorTest, EdgesGoToLearningAndAFailedVerificationToRecovery) {
  storeRemotes();
  makeStartedRoad();
  published().connectedRemoteProfileIDs = std::set<Uuid>{kMonitoredSelectedRemote};
  road().startHIDMonitors(false);
  ASSERT_TRUE(road().startButtonGestureLearning());
  const kestrune::test::HIDMonitorCalls learned = monitorOf("aa01");
  const kestrune::test::HIDMonitorCalls other = monitorOf("aa02");

  EXPECT_TRUE(learned.claimsRuntimeButton(kMonitoredSelectedRemote, RemoteButton::ok));
  EXPECT_FALSE(other.claimsRuntimeButton(kMonitoredOtherRemote, RemoteButton::ok));
  EXPECT_TRUE(learned.onRuntimeButton(kMonitoredSelectedRemote, RemoteButton::ok,
                                      RemoteButtonPhase::press, 1000));
  EXPECT_EQ(published().buttonGestureLearningStatus->button, RemoteButton::ok);
  EXPECT_FALSE(other.onRuntimeButton(kMonitoredOtherRemote, RemoteButton::ok,
                                     RemoteButtonPhase::press, 1000));

  // Another remote's reset leaves the run; the learned remote's ends it.
  other.onInputReset(kMonitoredOtherRemote);
  EXPECT_TRUE(published().buttonGestureLearningStatus->isActive());
  learned.onInputReset(kMonitoredSelectedRemote);
  EXPECT_FALSE(published().buttonGestureLearningStatus->isActive());
  const Lines learning = log.linesStartingWith("BUTTON GESTURE LEARNING");
  ASSERT_FALSE(learning.empty());
  EXPECT_TRUE(learning.back().ends_with(" phase=cancelled result=cancelled reason=hid_input_reset"))
      << learning.back();

  log.clear();
  learned.onNativeMappingVerificationFailed();
  EXPECT_EQ(log.linesStartingWith("HID MAPPING RECOVERY"),
            Lines{"HID MAPPING RECOVERY scheduled attempt=1 delay_ms=500 ready_bridges=0 "
                  "trigger=device_verification"});
}

TEST_F(ButtonRoadHIDMonitorTest, TheOnboardingTrialSwitchesTheSiriRemoteOn) {
  for (const bool enabledBefore : {false, true}) {
    SCOPED_TRACE(enabledBefore);
    kestrune::test::BridgeAppModelTestbed bed;
    bed.settings().preferences().siriRemoteEnabled = enabledBefore;
    kestrune::test::ButtonRoadTestbed own(bed);
    ButtonRoad& fresh = own.make();
    lumaro::ScopedLogCapture trialLog;

    fresh.enableSiriRemoteForOnboarding();

    EXPECT_TRUE(bed.settings().preferences().siriRemoteEnabled.get());
    Lines expected{"SIRI REMOTE ACTIVATION phase=changed enabled=true"};
    if (!enabledBefore) {
      expected.push_back("ONBOARDING SIRI_REMOTE phase=changed result=temporarily_enabled");
    }
    Lines lines = trialLog.linesStartingWith("SIRI REMOTE ACTIVATION");
    for (std::string& line : trialLog.linesStartingWith("ONBOARDING SIRI_REMOTE phase=changed")) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, expected);
  }
}

}  // namespace
}  // namespace kestrune
