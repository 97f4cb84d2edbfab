// The coordinator's HID monitors on the simulated host: which monitors a start builds, the
// adoption of a remote found by discovery and the one rebuild after it (deferred during voice),
// what each monitor's status and press callbacks change, and the Siri Remote's onboarding trial.
// The monitors' callbacks are called as a monitor calls them on the main queue.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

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
  store.remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{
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
  store.selectRemoteProfile(kMonitoredSelectedRemote);
}

class BridgeAppModelHIDMonitorTest : public ::testing::Test {
 protected:
  BridgeAppModelHIDMonitorTest() { testbed.holdBluetoothAnswers(); }
  ~BridgeAppModelHIDMonitorTest() override { testbed.destroyModel(); }

  // The remotes above, with custom mapping on.
  void storeRemotes() {
    storeMonitoredRemotes(testbed.settings());
    testbed.settings().customMappingEnabled = true;
  }
  BridgeAppModel& makeStartedModel() {
    BridgeAppModel& model = testbed.makeModel();
    peer().lifecycle().started = true;
    return model;
  }

  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  ButtonRoadState& road() { return peer().buttons(); }
  BridgeAppModelPublished& published() { return peer().published(); }
  std::set<std::string> monitoredFingerprints() {
    std::set<std::string> keys;
    for (const auto& [fingerprint, monitor] : road().hidMonitors) {
      keys.insert(fingerprint);
    }
    return keys;
  }
  const HIDRemoteMonitorCallbacks& monitorOf(const std::string& fingerprint) {
    return road().hidMonitors.at(fingerprint)->callbacks();
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelHIDMonitorTest, AStartBuildsTheMonitorsTheSettingsAllow) {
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
    bed.holdBluetoothAnswers();
    if (c.storedRemotes) {
      storeMonitoredRemotes(bed.settings());
    }
    bed.settings().customMappingEnabled = c.customMapping;
    bed.settings().onboardingControlMethod = c.controlMethod;
    bed.makeModel();
    lumaro::ScopedLogCapture startLog;

    bed.peer().startHIDMonitors(false);

    ButtonRoadState& buttons = bed.peer().buttons();
    std::set<std::string> keys;
    for (const auto& [fingerprint, monitor] : buttons.hidMonitors) {
      keys.insert(fingerprint);
      EXPECT_TRUE(monitor->profileID().has_value());
    }
    EXPECT_EQ(keys, c.monitors);
    EXPECT_EQ(buttons.discoveryHIDMonitor != nullptr, c.discovery);
    EXPECT_EQ(bed.peer().published().hidStatus->key == "button_mapping.status.system_managed",
              c.systemManaged);
    EXPECT_EQ(startLog.linesStartingWith("HID LOCATION_GATING"), Lines{kLocationGatingLine});
    EXPECT_EQ(buttons.hidAllowedLocationIDs, std::nullopt);
    bed.destroyModel();
  }
}

TEST_F(BridgeAppModelHIDMonitorTest, AnUnknownRemotesFirstPressAdoptsItAndRebuildsOnce) {
  storeRemotes();
  makeStartedModel();
  peer().startHIDMonitors(true);
  HIDRemoteMonitor* discovery = road().discoveryHIDMonitor.get();
  ASSERT_NE(discovery, nullptr);
  log.clear();

  const auto answer =
      discovery->callbacks().onButtonPressed(std::nullopt, "beef", RemoteButton::ok);

  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->shouldPerformAction);
  EXPECT_EQ(testbed.settings().profileID(std::string_view("beef")), answer->profileID);
  EXPECT_EQ(testbed.settings().selectedRemoteProfileID.get(), answer->profileID);
  EXPECT_EQ(published().lastRemoteButtonPress.get(), RemoteButton::ok);
  // The discovery monitor became the remote's own.
  EXPECT_EQ(road().discoveryHIDMonitor, nullptr);
  EXPECT_EQ(road().hidMonitors.at("beef").get(), discovery);
  EXPECT_EQ(discovery->profileID(), answer->profileID);
  EXPECT_TRUE(log.linesStartingWith("HID MONITOR REBUILD").empty()) << "on a later turn";

  testbed.mainQueue().runDue();

  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD"),
            (Lines{"HID MONITOR REBUILD phase=started reason=discovery_adoption",
                   "HID MONITOR REBUILD phase=completed reason=discovery_adoption"}));
  EXPECT_EQ(monitoredFingerprints(), (std::set<std::string>{"aa01", "aa02", "beef"}));
  ASSERT_NE(road().discoveryHIDMonitor, nullptr);
  EXPECT_TRUE(road().hidPowerKeySuppressed) << "the rebuild keeps the power-key flag";
}

TEST_F(BridgeAppModelHIDMonitorTest, DuringVoiceTheRebuildWaitsForTheVoiceStop) {
  storeRemotes();
  makeStartedModel();
  peer().startHIDMonitors(false);
  published().isStreaming = true;
  log.clear();

  road().discoveryHIDMonitor->callbacks().onButtonPressed(std::nullopt, "beef", RemoteButton::ok);
  testbed.mainQueue().runDue();

  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD"),
            Lines{"HID MONITOR REBUILD phase=deferred reason=voice_active"});
  EXPECT_TRUE(road().hidMonitorRebuildPending);
  EXPECT_EQ(road().discoveryHIDMonitor, nullptr);

  // A rebuild queued before voice began is deferred when it runs.
  published().isStreaming = false;
  peer().scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  published().isStreaming = true;
  log.clear();
  testbed.mainQueue().runDue();
  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD"),
            Lines{"HID MONITOR REBUILD phase=deferred reason=voice_active"});

  // The voice stop asks again.
  published().isStreaming = false;
  log.clear();
  peer().scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  testbed.mainQueue().runDue();
  EXPECT_FALSE(road().hidMonitorRebuildPending);
  EXPECT_EQ(log.linesStartingWith("HID MONITOR REBUILD").size(), 2U);
  EXPECT_NE(road().discoveryHIDMonitor, nullptr);
}

TEST_F(BridgeAppModelHIDMonitorTest, AStatusChangesReadinessAndOnlyTheSelectedRemotesLine) {
  storeRemotes();
  makeStartedModel();
  peer().startHIDMonitors(false);
  const LocalizedMessage before = published().hidStatus.get();
  const LocalizedMessage connected{"button_mapping.status.connected", {}};

  monitorOf("aa02").onStatus(connected);

  EXPECT_EQ(published().remoteButtonReadiness->at(kMonitoredOtherRemote),
            buttonsReadiness("button_mapping.status.connected"));
  EXPECT_EQ(published().hidStatus.get(), before) << "not the selected remote";
  // Its Bluetooth identifier is connected, not by the user's hand.
  EXPECT_NE(peer().bluetoothRemotes().bluetoothBridge(kMonitoredOtherBluetooth), nullptr);

  monitorOf("aa01").onStatus(connected);
  EXPECT_EQ(published().hidStatus.get(), connected);
  const LocalizedMessage waiting{"button_mapping.status.waiting_for_device", {}};
  road().discoveryHIDMonitor->callbacks().onStatus(waiting);
  EXPECT_EQ(published().hidStatus.get(), waiting) << "discovery always speaks";

  // With a Siri Remote selected, its own line stands.
  testbed.settings().selectRemoteProfile(kMonitoredSiriRemote);
  const LocalizedMessage siriLine = published().hidStatus.get();
  road().discoveryHIDMonitor->callbacks().onStatus(connected);
  monitorOf("aa01").onStatus(LocalizedMessage{"button_mapping.status.disabled", {}});
  EXPECT_EQ(published().hidStatus.get(), siriLine);
}

TEST_F(BridgeAppModelHIDMonitorTest, OnlyTheSelectedRemotesHeldButtonsArePublished) {
  storeRemotes();
  makeStartedModel();
  peer().startHIDMonitors(false);
  monitorOf("aa02").onActiveButtons(kMonitoredOtherRemote, {RemoteButton::up});
  EXPECT_TRUE(published().activeRemoteButtons->empty());
  monitorOf("aa01").onActiveButtons(kMonitoredSelectedRemote, {RemoteButton::ok});
  EXPECT_EQ(published().activeRemoteButtons.get(), std::set<RemoteButton>{RemoteButton::ok});
}

TEST_F(BridgeAppModelHIDMonitorTest,
       PressesWhileCapturingOrAtTheControlsStepAreCountedNotPerformed) {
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
  testbed.settings().onboardingStep = OnboardingStep::controls;
  makeStartedModel();
  peer().startHIDMonitors(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testbed.application().macroFeature().isEditorActive = c.editorActive;
    testbed.settings().onboardingControlSource = c.controlSource;
    published().lastRemoteButtonPress = std::nullopt;
    log.clear();

    const auto answer =
        monitorOf("aa02").onButtonPressed(kMonitoredOtherRemote, "aa02", RemoteButton::ok);

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->profileID, kMonitoredOtherRemote);
    EXPECT_FALSE(answer->shouldPerformAction);
    EXPECT_EQ(testbed.settings().selectedRemoteProfileID.get(), kMonitoredOtherRemote);
    EXPECT_EQ(published().lastRemoteButtonPress.get(), RemoteButton::ok);
    Lines lines = log.linesStartingWith("HID BUTTON");
    for (std::string& line : log.linesStartingWith("ONBOARDING CONTROLS")) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(BridgeAppModelHIDMonitorTest, AnInternalActionSelectsItsRemoteFirst) {
  storeRemotes();
  makeStartedModel();
  peer().startHIDMonitors(false);

  monitorOf("aa02").onInternalAction(kMonitoredOtherRemote, ButtonAction::toggleLongRecording);
  EXPECT_EQ(testbed.settings().selectedRemoteProfileID.get(), kMonitoredOtherRemote);
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            Lines{"LONG RECORDING ignored feature_enabled=false"});

  // A monitor without a remote selects nothing.
  road().discoveryHIDMonitor->callbacks().onInternalAction(std::nullopt,
                                                           ButtonAction::toggleLongRecording);
  EXPECT_EQ(testbed.settings().selectedRemoteProfileID.get(), kMonitoredOtherRemote);
}

TEST_F(BridgeAppModelHIDMonitorTest, EdgesGoToLearningAndAFailedVerificationToRecovery) {
  storeRemotes();
  makeStartedModel();
  published().connectedRemoteProfileIDs = std::set<Uuid>{kMonitoredSelectedRemote};
  peer().startHIDMonitors(false);
  ASSERT_TRUE(testbed.model().startButtonGestureLearning());
  const HIDRemoteMonitorCallbacks& learned = monitorOf("aa01");
  const HIDRemoteMonitorCallbacks& other = monitorOf("aa02");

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

TEST_F(BridgeAppModelHIDMonitorTest, AMonitorLeftBehindByItsCoordinatorAnswersNeutrally) {
  storeRemotes();
  makeStartedModel();
  peer().startHIDMonitors(false);
  // Kept past the coordinator, as a monitor still running after it went away.
  std::unique_ptr<HIDRemoteMonitor> known = std::move(road().hidMonitors.at("aa02"));
  std::unique_ptr<HIDRemoteMonitor> discovery = std::move(road().discoveryHIDMonitor);
  known->stop();
  discovery->stop();
  testbed.destroyModel();

  const auto knownAnswer =
      known->callbacks().onButtonPressed(kMonitoredOtherRemote, "aa02", RemoteButton::ok);
  ASSERT_TRUE(knownAnswer.has_value());
  EXPECT_EQ(knownAnswer->profileID, kMonitoredOtherRemote);
  EXPECT_TRUE(knownAnswer->shouldPerformAction);
  EXPECT_EQ(discovery->callbacks().onButtonPressed(std::nullopt, "beef", RemoteButton::ok),
            std::nullopt);
  EXPECT_FALSE(known->callbacks().claimsRuntimeButton(kMonitoredOtherRemote, RemoteButton::ok));
  known->callbacks().onStatus(LocalizedMessage{"button_mapping.status.connected", {}});
}

TEST_F(BridgeAppModelHIDMonitorTest, TheOnboardingTrialSwitchesTheSiriRemoteOn) {
  for (const bool enabledBefore : {false, true}) {
    SCOPED_TRACE(enabledBefore);
    kestrune::test::BridgeAppModelTestbed bed;
    bed.settings().siriRemoteEnabled = enabledBefore;
    bed.makeModel();
    lumaro::ScopedLogCapture trialLog;

    bed.model().enableSiriRemoteForOnboarding();

    EXPECT_TRUE(bed.settings().siriRemoteEnabled.get());
    Lines expected{"SIRI REMOTE ACTIVATION phase=changed enabled=true"};
    if (!enabledBefore) {
      expected.push_back("ONBOARDING SIRI_REMOTE phase=changed result=temporarily_enabled");
    }
    Lines lines = trialLog.linesStartingWith("SIRI REMOTE ACTIVATION");
    for (std::string& line : trialLog.linesStartingWith("ONBOARDING SIRI_REMOTE phase=changed")) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, expected);
    bed.destroyModel();
  }
}

}  // namespace
}  // namespace kestrune
