// The coordinator's Chromecast runtime on the simulated host with a scripted facade: the link
// statuses with the switch on and off, the remote's one profile and its connection through the
// link and the HID interface, the HCI channel's statuses and waiting states, its one start-up
// authorization, the runtime switch and the reset of the pressed controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Link = ChromecastLinkStatus;
using Lines = std::vector<std::string>;

constexpr HIDPermissionSnapshot kGranted{.inputMonitoringGranted = true,
                                         .accessibilityGranted = true};

class BridgeAppModelChromecastRuntimeTest : public ::testing::Test {
 protected:
  BridgeAppModelChromecastRuntimeTest() {
    testbed.makeModel();
    peer().lifecycle().started = true;
  }

  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  BridgeAppModelPublished& published() { return peer().published(); }
  ChromecastRemoteState& remote() { return peer().chromecast(); }
  AppSettings& settings() { return testbed.settings(); }

  // A profile that is connected, with one control held and a readiness entry.
  lumaro::Uuid connectedProfileWithAHeldControl() {
    const lumaro::Uuid profile = peer().ensureChromecastProfile();
    remote().chromecastPressedControls.insert("dpad_up");
    published().activeChromecastControlIDs = std::set<std::string>{"dpad_up"};
    published().remoteButtonReadiness =
        std::map<lumaro::Uuid, RemoteFunctionReadiness>{{profile, RemoteFunctionReadiness::ready}};
    return profile;
  }

  void suspendAudio() {
    testbed.model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
  }

  // Everything the HCI channel needs before it decides from the link.
  void channelReady() {
    settings().customMappingEnabled = true;
    settings().chromecastEnabled = true;
    settings().chromecastHCIButtonsEnabled = true;
    testbed.chromecast().setHasK4HCICandidate(true);
    testbed.chromecast().setSupportsHCIButtonChannel(true);
    testbed.hidManagers().setListenAccess(true);
    testbed.accessibility().setTrusted(true);
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelChromecastRuntimeTest, WithTheSwitchOffALostLinkReadsDisabled) {
  settings().chromecastEnabled = false;
  connectedProfileWithAHeldControl();
  published().chromecastStatus = Link{Link::Connected{"Remote"}};

  peer().handleChromecastStatusChange(Link::Disconnected{});

  EXPECT_EQ(published().chromecastStatus.get(), Link{Link::Disabled{}});
  EXPECT_TRUE(remote().connectedChromecastProfileIDs.empty());
  EXPECT_TRUE(published().remoteButtonReadiness->empty());
  EXPECT_TRUE(published().activeChromecastControlIDs->empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset reason=feature_disabled"});
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST LINK").empty());
}

TEST_F(BridgeAppModelChromecastRuntimeTest, WithTheSwitchOffTheBridgesOwnStatusesStillShow) {
  settings().chromecastEnabled = false;
  for (const Link& status :
       {Link{Link::Connected{"Remote"}}, Link{Link::Searching{}}, Link{Link::Connecting{}}}) {
    SCOPED_TRACE(status.localizationKey());
    lumaro::ScopedLogCapture capture;
    peer().handleChromecastStatusChange(status);
    EXPECT_EQ(published().chromecastStatus.get(), status);
    EXPECT_EQ(capture.linesStartingWith("CHROMECAST LINK"),
              Lines{"CHROMECAST LINK state=" + status.localizationKey()});
  }
  // The connected report ensured the profile as usual.
  ASSERT_TRUE(remote().chromecastProfileID.has_value());
}

TEST_F(BridgeAppModelChromecastRuntimeTest, AConnectedLinkStoresOnlyANameThatIsNotBlank) {
  struct Case {
    const char* displayName;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {" Living\tRoom \n", "Living Room"},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayName);
    // A store of its own: the profile keeps the name an earlier row gave it.
    kestrune::test::BridgeAppModelTestbed bed;
    bed.makeModel();
    BridgeAppModelTestPeer peer = bed.peer();
    peer.lifecycle().started = true;
    lumaro::ScopedLogCapture capture;

    peer.handleChromecastStatusChange(Link::Connected{c.displayName});

    ASSERT_TRUE(peer.chromecast().chromecastProfileID.has_value());
    const lumaro::Uuid profile = *peer.chromecast().chromecastProfileID;
    EXPECT_TRUE(peer.chromecast().connectedChromecastProfileIDs.contains(profile));
    const auto names = peer.published().remoteSystemDeviceNames.get();
    EXPECT_EQ(names.contains(profile) ? std::optional(names.at(profile)) : std::nullopt, c.stored);
    const auto profiles = bed.settings().remoteDeviceProfiles.get();
    const auto record = std::find_if(profiles.begin(), profiles.end(),
                                     [&](const auto& p) { return p.id == profile; });
    ASSERT_NE(record, profiles.end());
    EXPECT_EQ(record->lastKnownBluetoothName, c.stored);
    EXPECT_EQ(capture.linesStartingWith("CHROMECAST REMOTE"),
              Lines{"CHROMECAST REMOTE phase=completed result=profile_ready"});
  }
}

TEST_F(BridgeAppModelChromecastRuntimeTest, ALostLinkKeepsTheProfileOnlyWhileTheHIDIsPresent) {
  peer().chromecastHIDPresenceDidChange(true);
  connectedProfileWithAHeldControl();

  peer().handleChromecastStatusChange(Link::Disconnected{});
  EXPECT_FALSE(remote().connectedChromecastProfileIDs.empty());
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST CONTROL").empty());

  peer().chromecastHIDPresenceDidChange(false);
  EXPECT_TRUE(remote().connectedChromecastProfileIDs.empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset reason=hid_unavailable"});
}

TEST_F(BridgeAppModelChromecastRuntimeTest, TheHIDGoingAwayKeepsTheProfileWhileTheLinkIsUp) {
  peer().handleChromecastStatusChange(Link::Connected{"Remote"});
  connectedProfileWithAHeldControl();

  peer().chromecastHIDPresenceDidChange(false);

  EXPECT_FALSE(remote().connectedChromecastProfileIDs.empty());
  EXPECT_TRUE(published().remoteButtonReadiness->empty());
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST CONTROL").empty());

  // Without the link, a lost HID interface disconnects the profile.
  peer().handleChromecastStatusChange(Link::Unavailable{});
  EXPECT_TRUE(remote().connectedChromecastProfileIDs.empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset reason=link_unavailable"});
}

TEST_F(BridgeAppModelChromecastRuntimeTest, AnHCIStatusResetsTheButtonsOnlyWhenItDeliversNone) {
  struct Case {
    K4T4THCIStatus status;
    bool buttonsKept;
  };
  const Case cases[] = {
      {K4T4THCIStatus::audioBusy, true},
      {K4T4THCIStatus::waitingForStream, true},
      {K4T4THCIStatus::captureFailed, false},
      {K4T4THCIStatus::bluetoothPermissionRequired, false},
  };
  for (const Case& c : cases) {
    const std::string raw(lumaro::toRaw(c.status));
    SCOPED_TRACE(raw);
    testbed.makeModel();
    connectedProfileWithAHeldControl();
    lumaro::ScopedLogCapture capture;

    peer().updateK4HCIStatus(c.status);

    EXPECT_EQ(published().k4HCIStatus.get(), c.status);
    EXPECT_EQ(capture.linesStartingWith("K4T4T HCI"), Lines{"K4T4T HCI state=" + raw});
    EXPECT_EQ(published().activeChromecastControlIDs->empty(), !c.buttonsKept);
    EXPECT_EQ(published().remoteButtonReadiness->empty(), !c.buttonsKept);
    EXPECT_EQ(capture.linesStartingWith("CHROMECAST CONTROL"),
              c.buttonsKept ? Lines{}
                            : Lines{"CHROMECAST CONTROL phase=completed result=state_reset "
                                    "reason=diagnostic_channel_" +
                                    raw});

    lumaro::ScopedLogCapture again;
    peer().updateK4HCIStatus(c.status);
    EXPECT_TRUE(again.lines().empty());
  }
}

TEST_F(BridgeAppModelChromecastRuntimeTest, AResetWithNothingHeldStillCancelsTheInteractions) {
  const lumaro::Uuid profile = peer().ensureChromecastProfile();
  const std::string source = "chromecast:" + profile.uuidString();
  // The remote's OK waits for a second click.
  ConfiguredButtonAction single;
  single.action = ButtonAction::playPause;
  ConfiguredButtonAction twice;
  twice.action = ButtonAction::escape;
  testbed.settings().setBaseBinding(single, RemoteButton::ok, ButtonTrigger::singleClick, profile);
  testbed.settings().setBaseBinding(twice, RemoteButton::ok, ButtonTrigger::doubleClick, profile);
  ButtonRoad& buttons = testbed.roles().buttonRoad;
  buttons.handleConfiguredButtonInteraction(
      RemoteButtonPhase::press, RemoteButton::ok, profile, source,
      [](ButtonTrigger, const ConfiguredButtonAction&) { return true; });
  ASSERT_TRUE(buttons.hasConfiguredButtonInteraction(source));
  log.clear();

  peer().resetChromecastButtonState("host_stop");

  EXPECT_FALSE(buttons.hasConfiguredButtonInteraction(source));
  EXPECT_EQ(buttons.configuredButtonInteractionOwner(source), std::nullopt);
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST CONTROL").empty());
}

TEST_F(BridgeAppModelChromecastRuntimeTest, TheStartUpAuthorizationStartsTheChannelOnce) {
  channelReady();
  const lumaro::Uuid profile = connectedProfileWithAHeldControl();

  peer().handleChromecastStatusChange(Link::Connected{"Remote"});
  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::authorizationNeeded);
  EXPECT_TRUE(remote().k4HCIStartupAuthorization.attempted);
  EXPECT_TRUE(testbed.chromecast().hciRequested);
  const Lines& calls = testbed.chromecast().calls();
  const auto start = std::find(calls.begin(), calls.end(), "hci.start");
  ASSERT_NE(start, calls.end());
  ASSERT_NE(start + 1, calls.end());
  EXPECT_EQ(*(start + 1), "refreshHCIIdentity");
  // The buttons start over on the channel: nothing held, no readiness until a press shows it.
  EXPECT_TRUE(remote().chromecastPressedControls.empty());
  EXPECT_FALSE(published().remoteButtonReadiness->contains(profile));
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset "
                  "reason=diagnostic_channel_started"});

  // The channel ended on its own; a later link is not asked for it again.
  testbed.chromecast().hciRequested = false;
  peer().handleChromecastStatusChange(Link::Disconnected{});
  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::waitingForDevice);
  peer().handleChromecastStatusChange(Link::Connected{"Remote"});

  EXPECT_EQ(log.linesStartingWith("K4T4T HCI phase="),
            Lines{"K4T4T HCI phase=authorization_requested source=startup"});
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hci.start"), 1);
}

TEST_F(BridgeAppModelChromecastRuntimeTest, WithoutACandidateTheHCIStatusNeverChanges) {
  channelReady();
  testbed.chromecast().setHasK4HCICandidate(false);
  published().k4HCIStatus = K4T4THCIStatus::helperUnavailable;

  peer().handleChromecastStatusChange(Link::Connected{"Remote"});
  peer().refreshK4HCIAvailability(HIDPermissionSnapshot{});
  peer().lifecycle().started = false;
  peer().refreshK4HCIAvailability(std::nullopt);

  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::helperUnavailable);
  EXPECT_TRUE(log.linesStartingWith("K4T4T HCI").empty());
}

TEST_F(BridgeAppModelChromecastRuntimeTest, TheChannelWaitsInTheStateTheLinkAndSettingsCallFor) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Link link;
    K4T4THCIStatus shownBefore;
    K4T4THCIStatus expected;
  };
  const Link connected{Link::Connected{"Remote"}};
  const Case cases[] = {
      {"paused", [this] { suspendAudio(); }, connected, K4T4THCIStatus::disabled,
       K4T4THCIStatus::paused},
      {"unauthorized",
       {},
       Link{Link::Unauthorized{}},
       K4T4THCIStatus::disabled,
       K4T4THCIStatus::bluetoothPermissionRequired},
      {"unsupported",
       {},
       Link{Link::Unsupported{"firmware"}},
       K4T4THCIStatus::disabled,
       K4T4THCIStatus::unsupportedDevice},
      {"no channel on the remote",
       [this] { testbed.chromecast().setSupportsHCIButtonChannel(false); }, connected,
       K4T4THCIStatus::disabled, K4T4THCIStatus::unsupportedDevice},
      {"searching",
       {},
       Link{Link::Searching{}},
       K4T4THCIStatus::disabled,
       K4T4THCIStatus::waitingForDevice},
      {"connected", {}, connected, K4T4THCIStatus::disabled, K4T4THCIStatus::authorizationNeeded},
      {"helper unavailable kept",
       {},
       connected,
       K4T4THCIStatus::helperUnavailable,
       K4T4THCIStatus::helperUnavailable},
      {"HCI buttons off", [this] { settings().chromecastHCIButtonsEnabled = false; }, connected,
       K4T4THCIStatus::authorizationNeeded, K4T4THCIStatus::disabled},
      {"mapping off", [this] { settings().customMappingEnabled = false; }, connected,
       K4T4THCIStatus::disabled, K4T4THCIStatus::mappingRequired},
      {"no accessibility", [this] { testbed.accessibility().setTrusted(false); }, connected,
       K4T4THCIStatus::disabled, K4T4THCIStatus::permissionRequired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testbed.makeModel();
    peer().lifecycle().started = true;
    channelReady();
    // Keeps the start-up authorization out of these rows.
    remote().k4HCIStartupAuthorization.attempted = true;
    if (c.arrange) {
      c.arrange();
    }
    published().chromecastStatus = c.link;
    published().k4HCIStatus = c.shownBefore;

    peer().refreshK4HCIAvailability(std::nullopt);

    EXPECT_EQ(published().k4HCIStatus.get(), c.expected);
  }
}

TEST_F(BridgeAppModelChromecastRuntimeTest, AStoppedChannelIsStoppedBeforeTheStatusShows) {
  channelReady();
  testbed.chromecast().hciRequested = true;
  testbed.chromecast().setHciIdentityReadEnabled(true);

  peer().refreshK4HCIAvailability(
      HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = false});

  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::permissionRequired);
  EXPECT_FALSE(testbed.chromecast().hciRequested);
  EXPECT_FALSE(testbed.chromecast().hciIdentityReadEnabled());
  EXPECT_EQ(testbed.chromecast().calls(), Lines{"hci.stop"});

  // A running channel reports its own states: nothing is decided for it.
  testbed.chromecast().hciRequested = true;
  peer().refreshK4HCIAvailability(kGranted);
  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::permissionRequired);
}

TEST_F(BridgeAppModelChromecastRuntimeTest, TheRuntimeFollowsTheSwitchOnlyWhileStarted) {
  settings().customMappingEnabled = true;
  peer().lifecycle().started = false;
  peer().syncChromecastRuntimeState();
  EXPECT_TRUE(testbed.chromecast().calls().empty());

  peer().lifecycle().started = true;
  testbed.chromecast().setRunning(true);
  peer().syncChromecastRuntimeState();
  EXPECT_TRUE(testbed.chromecast().hidMonitor().enabled());
  EXPECT_EQ(testbed.chromecast().calls(), (Lines{"hid.updateNativeInput", "bridge.start"}));

  settings().chromecastEnabled = false;
  published().chromecastStatus = Link{Link::Searching{}};
  peer().syncChromecastRuntimeState();
  EXPECT_EQ(testbed.chromecast().calls().back(), "bridge.stop");
  EXPECT_EQ(published().chromecastStatus.get(), Link{Link::Disabled{}});
}

}  // namespace
}  // namespace kestrune
