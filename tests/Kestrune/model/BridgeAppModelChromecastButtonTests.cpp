// The Chromecast remote's controls and buttons on the simulated host with a scripted facade:
// each control edge checked against the mapping switch, the onboarding's controls page and the
// native-key remapping; the binding editor's capture; the action a recognised trigger runs with
// its trust prompt; the reconnect command; and the HCI channel switched on while voice runs or
// a permission is missing.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using Phase = ChromecastRemoteControlPhase;

class BridgeAppModelChromecastButtonTest : public ::testing::Test {
 protected:
  BridgeAppModelChromecastButtonTest() {
    // The remote's keyboard service, which its native-key mapper silences.
    bed.hidEventSystem().addKeyboardService(0x20, 0x18D1, 0x9450);
    bed.makeModel();
    bed.peer().markStarted();
    bed.accessibility().setTrusted(true);
  }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  ChromecastRemote& remote() { return bed.roles().chromecastRemote; }
  AppSettings& settings() { return bed.settings(); }
  void edge(ChromecastRemoteControl control, Phase phase) {
    ChromecastRemoteControlEvent event;
    event.control = control;
    event.phase = phase;
    bed.chromecast().controlEvent().emit(event);
  }
  void prepareNativeKeys() {
    ASSERT_TRUE(bed.roles().buttonRoad.chromecastNativeKeyMapper().prepare({}));
  }
  Lines actionLines() { return log.linesStartingWith("CHROMECAST ACTION"); }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelChromecastButtonTest, withMappingOffTheRemotesOwnKeysWork) {
  edge(ChromecastRemoteControl::up, Phase::began);
  edge(ChromecastRemoteControl::up, Phase::ended);
  EXPECT_EQ(actionLines(),
            Lines{"CHROMECAST ACTION phase=completed result=system_managed control=up"});
  EXPECT_FALSE(remote().profileID().has_value());

  settings().preferences().chromecastEnabled = false;
  log.clear();
  edge(ChromecastRemoteControl::up, Phase::began);
  edge(ChromecastRemoteControl::up, Phase::ended);
  EXPECT_EQ(actionLines(),
            Lines{"CHROMECAST ACTION phase=completed result=feature_disabled control=up"});
}

TEST_F(BridgeAppModelChromecastButtonTest, theOnboardingControlsPageShowsPressesAndRunsNothing) {
  settings().onboarding().onboardingStep = OnboardingStep::controls;
  settings().onboarding().onboardingControlSource = OnboardingControlSource::chromecastRemote;
  edge(ChromecastRemoteControl::select, Phase::began);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING CONTROLS"),
            Lines{"ONBOARDING CONTROLS button=ok source=chromecast action=suppressed"});
  EXPECT_EQ(peer().model().published().activeChromecastControlIDs.get(),
            std::set<std::string>{"select"});
  EXPECT_EQ(peer().model().published().lastRemoteButtonPress.get(), RemoteButton::ok);
  ASSERT_TRUE(remote().profileID().has_value());
  EXPECT_EQ(settings().profiles().selectedRemoteProfileID.get(), remote().profileID());

  edge(ChromecastRemoteControl::select, Phase::ended);
  EXPECT_TRUE(peer().model().published().activeChromecastControlIDs->empty());
  EXPECT_TRUE(actionLines().empty());
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST BUTTON").empty());
}

TEST_F(BridgeAppModelChromecastButtonTest, noActionRunsUntilTheNativeKeysAreRemapped) {
  settings().preferences().customMappingEnabled = true;
  bed.model().macroFeature().isEditorActive = true;
  edge(ChromecastRemoteControl::down, Phase::began);
  edge(ChromecastRemoteControl::down, Phase::ended);
  EXPECT_EQ(actionLines(), Lines(2, "CHROMECAST ACTION rejected reason=native_input_not_verified"));
  EXPECT_TRUE(peer().model().published().remoteButtonReadiness->empty());
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST BUTTON").empty());

  // Remapped: a press shows the buttons ready and reaches the binding editor's capture, which
  // takes it and runs nothing.
  prepareNativeKeys();
  log.clear();
  edge(ChromecastRemoteControl::down, Phase::began);
  const lumaro::Uuid profile = *remote().profileID();
  EXPECT_EQ(peer().model().published().remoteButtonReadiness->at(profile),
            RemoteFunctionReadiness::ready);
  EXPECT_EQ(peer().model().published().activeChromecastControlIDs.get(),
            std::set<std::string>{"down"});
  EXPECT_TRUE(actionLines().empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST BUTTON"),
            Lines{"CHROMECAST BUTTON button=down phase=press path=binding_editor_capture"});
}

ConfiguredButtonAction actionOf(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

struct ActionCase {
  const char* name;
  std::optional<ConfiguredButtonAction> captured;
  std::optional<ConfiguredButtonAction> lookedUp;
  bool trusted;
  bool handled;
  Lines lines;
  int prompts;
};

TEST_F(BridgeAppModelChromecastButtonTest, aTriggerRunsTheCapturedOrLookedUpAction) {
  const ConfiguredButtonAction shortcutWithoutKeys = actionOf(ButtonAction::customShortcut);
  const ActionCase cases[] = {
      {"captured shortcut kept",
       shortcutWithoutKeys,
       std::nullopt,
       true,
       true,
       {"CHROMECAST ACTION phase=completed result=dispatched button=ok trigger=singleClick "
        "action=customShortcut"},
       0},
      {"looked-up shortcut disabled",
       std::nullopt,
       shortcutWithoutKeys,
       true,
       true,
       {"CHROMECAST ACTION phase=completed result=dispatched button=ok trigger=singleClick "
        "action=disabled"},
       0},
      {"internal action",
       actionOf(ButtonAction::toggleLongRecording),
       std::nullopt,
       false,
       false,
       {"CHROMECAST ACTION button=ok trigger=singleClick action=toggleLongRecording "
        "handled=false"},
       0},
      {"untrusted",
       std::nullopt,
       actionOf(ButtonAction::escape),
       false,
       false,
       {"CHROMECAST ACTION phase=failed result=accessibility_required button=ok "
        "trigger=singleClick"},
       1},
  };
  test::StubButtonOverrides overrides;
  settings().profiles().setButtonOverrides(&overrides);
  for (const ActionCase& row : cases) {
    SCOPED_TRACE(row.name);
    log.clear();
    const int promptsBefore = bed.accessibility().trustPromptCount();
    bed.accessibility().setTrusted(row.trusted);
    overrides.configuredActionAnswer = [lookedUp = row.lookedUp](std::optional<lumaro::Uuid>,
                                                                 RemoteButton, ButtonTrigger) {
      return lookedUp;
    };
    EXPECT_EQ(remote().performConfiguredAction(RemoteButton::ok, ButtonTrigger::singleClick,
                                               remote().ensureProfile(), row.captured),
              row.handled);
    EXPECT_EQ(actionLines(), row.lines);
    EXPECT_EQ(bed.accessibility().trustPromptCount() - promptsBefore, row.prompts);
  }
}

TEST_F(BridgeAppModelChromecastButtonTest, aReconnectRestartsTheBridgeUnlessItIsStopping) {
  auto& chromecast = bed.chromecast();
  chromecast.rejected().insert(lumaro::Uuid{});
  chromecast.setStopping(true);
  bed.model().reconnectChromecast();
  EXPECT_TRUE(chromecast.calls().empty());
  EXPECT_EQ(chromecast.rejected().size(), 1U);

  chromecast.setStopping(false);
  chromecast.setBridgeEnabled(true);
  bed.model().reconnectChromecast();
  EXPECT_EQ(chromecast.calls(), (Lines{"bridge.stop", "bridge.start"}));
  EXPECT_TRUE(chromecast.rejected().empty());

  chromecast.setBridgeEnabled(false);
  bed.model().reconnectChromecast();
  EXPECT_EQ(chromecast.calls().back(), "bridge.start");
  EXPECT_EQ(chromecast.calls().size(), 3U);
}

TEST_F(BridgeAppModelChromecastButtonTest, theChannelNeverStartsDuringVoiceOrWithoutPermission) {
  settings().preferences().customMappingEnabled = true;
  bed.chromecast().setHasK4HCICandidate(true);
  bed.chromecast().setSupportsHCIButtonChannel(true);
  bed.chromecast().setStatus(ChromecastLinkStatus::Connected{"Remote"});
  remote().handleStatusChange(ChromecastLinkStatus::Connected{"Remote"});
  bed.hidManagers().setListenAccess(true);

  // A session still draining its audio.
  peer().chromecast().chromecastVoiceStopping = true;
  bed.model().setK4HCIEnabled(true);
  EXPECT_EQ(peer().model().published().k4HCIStatus.get(), K4T4THCIStatus::audioBusy);

  // Accessibility missing.
  peer().chromecast().chromecastVoiceStopping = false;
  bed.accessibility().setTrusted(false);
  remote().authorizeK4HCI(std::nullopt);
  EXPECT_EQ(peer().model().published().k4HCIStatus.get(), K4T4THCIStatus::permissionRequired);
  EXPECT_FALSE(bed.chromecast().hciRequested);
  EXPECT_FALSE(remote().startupAuthorizationAttempted());

  const Lines& calls = bed.chromecast().calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hci.start"), 0);
}

}  // namespace
}  // namespace kestrune
