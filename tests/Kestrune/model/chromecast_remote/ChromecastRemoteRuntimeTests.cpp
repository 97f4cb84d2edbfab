// The Chromecast remote's runtime on the simulated host with a scripted facade, over a fake of its
// port: the link statuses with the switch on and off, the remote's one profile and its
// connection through the link and the HID interface, the HCI channel's statuses and waiting
// states, its one start-up authorization, the runtime switch and the reset of the pressed
// controls.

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
#include "Kestrune/chromecast/ChromecastNativeInput.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/ChromecastRemoteTestbed.h"

namespace kestrune {
namespace {

using Link = ChromecastLinkStatus;
using Lines = std::vector<std::string>;

constexpr HIDPermissionSnapshot kGranted{.inputMonitoringGranted = true,
                                         .accessibilityGranted = true};

class ChromecastRemoteRuntimeTest : public ::testing::Test {
 protected:
  ChromecastRemoteRuntimeTest() { chromecast.make(); }

  ChromecastRemote& remote() { return chromecast.remote(); }
  BridgeAppModelPublished& published() { return chromecast.published(); }
  test::RecordingChromecastRemotePort& port() { return chromecast.port(); }
  AppSettings& settings() { return testbed.settings(); }

  // A profile that is connected, with one control held: a press while the remote's keys are
  // remapped, which also shows its buttons ready.
  lumaro::Uuid connectedProfileWithAHeldControl() {
    const lumaro::Uuid profile = remote().ensureProfile();
    const bool enabled = settings().preferences().chromecastEnabled.get();
    const bool mapping = settings().preferences().customMappingEnabled.get();
    settings().preferences().chromecastEnabled = true;
    settings().preferences().customMappingEnabled = true;
    ChromecastRemoteControlEvent press;
    press.control = ChromecastRemoteControl::up;
    press.phase = ChromecastRemoteControlPhase::began;
    remote().handleControlEvent(press);
    settings().preferences().chromecastEnabled = enabled;
    settings().preferences().customMappingEnabled = mapping;
    EXPECT_EQ(published().activeChromecastControlIDs.get(), std::set<std::string>{"up"});
    port().calls.clear();
    log.clear();
    return profile;
  }
  // Whether the role dropped the profile's button readiness.
  bool readinessForgotten(const lumaro::Uuid& profile) {
    return !port().callsStartingWith("forgetRemoteButtonReadiness " + profile.uuidString()).empty();
  }

  void suspendAudio() { port().isSystemSuspended = true; }

  // Everything the HCI channel needs before it decides from the link.
  void channelReady() {
    settings().preferences().customMappingEnabled = true;
    settings().preferences().chromecastEnabled = true;
    settings().preferences().chromecastHCIButtonsEnabled = true;
    testbed.chromecast().setHasK4HCICandidate(true);
    testbed.chromecast().setSupportsHCIButtonChannel(true);
    testbed.hidManagers().setListenAccess(true);
    testbed.accessibility().setTrusted(true);
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::ChromecastRemoteTestbed chromecast{testbed};
  lumaro::ScopedLogCapture log;
};

TEST_F(ChromecastRemoteRuntimeTest, WithTheSwitchOffALostLinkReadsDisabled) {
  settings().preferences().chromecastEnabled = false;
  remote().handleStatusChange(Link::Connected{"Remote"});
  const lumaro::Uuid profile = connectedProfileWithAHeldControl();

  remote().handleStatusChange(Link::Disconnected{});

  EXPECT_EQ(published().chromecastStatus.get(), Link{Link::Disabled{}});
  EXPECT_TRUE(remote().connectedProfileIDs().empty());
  EXPECT_TRUE(readinessForgotten(profile));
  EXPECT_EQ(port().callsStartingWith("endVoice").size(), 1U);
  EXPECT_TRUE(published().activeChromecastControlIDs->empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset reason=feature_disabled"});
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST LINK").empty());
}

TEST_F(ChromecastRemoteRuntimeTest, WithTheSwitchOffTheBridgesOwnStatusesStillShow) {
  settings().preferences().chromecastEnabled = false;
  for (const Link& status :
       {Link{Link::Connected{"Remote"}}, Link{Link::Searching{}}, Link{Link::Connecting{}}}) {
    SCOPED_TRACE(status.localizationKey());
    lumaro::ScopedLogCapture capture;
    remote().handleStatusChange(status);
    EXPECT_EQ(published().chromecastStatus.get(), status);
    EXPECT_EQ(capture.linesStartingWith("CHROMECAST LINK"),
              Lines{"CHROMECAST LINK state=" + status.localizationKey()});
  }
  // The connected report ensured the profile as usual.
  ASSERT_TRUE(remote().profileID().has_value());
}

TEST_F(ChromecastRemoteRuntimeTest, AConnectedLinkStoresOnlyANameThatIsNotBlank) {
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
    kestrune::test::ChromecastRemoteTestbed own(bed);
    ChromecastRemote& fresh = own.make();
    lumaro::ScopedLogCapture capture;

    fresh.handleStatusChange(Link::Connected{c.displayName});

    ASSERT_TRUE(fresh.profileID().has_value());
    const lumaro::Uuid profile = *fresh.profileID();
    EXPECT_TRUE(fresh.connectedProfileIDs().contains(profile));
    EXPECT_EQ(own.port().callsStartingWith("publishSystemDeviceName"),
              c.stored ? Lines{"publishSystemDeviceName " + profile.uuidString() + " " + *c.stored}
                       : Lines{});
    const auto profiles = bed.settings().profiles().remoteDeviceProfiles.get();
    const auto record = std::find_if(profiles.begin(), profiles.end(),
                                     [&](const auto& p) { return p.id == profile; });
    ASSERT_NE(record, profiles.end());
    EXPECT_EQ(record->lastKnownBluetoothName, c.stored);
    EXPECT_EQ(capture.linesStartingWith("CHROMECAST REMOTE"),
              Lines{"CHROMECAST REMOTE phase=completed result=profile_ready"});
  }
}

TEST_F(ChromecastRemoteRuntimeTest, ALostLinkKeepsTheProfileOnlyWhileTheHIDIsPresent) {
  remote().hidPresenceDidChange(true);
  connectedProfileWithAHeldControl();

  remote().handleStatusChange(Link::Disconnected{});
  EXPECT_FALSE(remote().connectedProfileIDs().empty());
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST CONTROL").empty());

  remote().hidPresenceDidChange(false);
  EXPECT_TRUE(remote().connectedProfileIDs().empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset reason=hid_unavailable"});
}

TEST_F(ChromecastRemoteRuntimeTest, TheHIDGoingAwayKeepsTheProfileWhileTheLinkIsUp) {
  remote().handleStatusChange(Link::Connected{"Remote"});
  const lumaro::Uuid profile = connectedProfileWithAHeldControl();

  remote().hidPresenceDidChange(false);

  EXPECT_FALSE(remote().connectedProfileIDs().empty());
  EXPECT_TRUE(readinessForgotten(profile));
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST CONTROL").empty());

  // Without the link, a lost HID interface disconnects the profile.
  remote().handleStatusChange(Link::Unavailable{});
  EXPECT_TRUE(remote().connectedProfileIDs().empty());
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset reason=link_unavailable"});
}

TEST_F(ChromecastRemoteRuntimeTest, AnHCIStatusResetsTheButtonsOnlyWhenItDeliversNone) {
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
    chromecast.make();
    const lumaro::Uuid profile = connectedProfileWithAHeldControl();
    lumaro::ScopedLogCapture capture;

    remote().updateK4HCIStatus(c.status);

    EXPECT_EQ(published().k4HCIStatus.get(), c.status);
    EXPECT_EQ(capture.linesStartingWith("K4T4T HCI"), Lines{"K4T4T HCI state=" + raw});
    EXPECT_EQ(published().activeChromecastControlIDs->empty(), !c.buttonsKept);
    EXPECT_EQ(readinessForgotten(profile), !c.buttonsKept);
    EXPECT_EQ(capture.linesStartingWith("CHROMECAST CONTROL"),
              c.buttonsKept ? Lines{}
                            : Lines{"CHROMECAST CONTROL phase=completed result=state_reset "
                                    "reason=diagnostic_channel_" +
                                    raw});

    lumaro::ScopedLogCapture again;
    remote().updateK4HCIStatus(c.status);
    EXPECT_TRUE(again.lines().empty());
  }
}

TEST_F(ChromecastRemoteRuntimeTest, AResetWithNothingHeldStillCancelsTheInteractions) {
  const lumaro::Uuid profile = remote().ensureProfile();
  port().learningProfileID = profile;
  log.clear();

  remote().resetButtonState("host_stop");

  EXPECT_EQ(port().callsStartingWith("cancel"),
            (Lines{"cancelButtonGestureLearning chromecast_input_reset",
                   "cancelConfiguredButtonInteractions chromecast:" + profile.uuidString() +
                       " host_stop"}));
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST CONTROL").empty());
}

// The button road outlives the role and holds the actions of the interactions its buttons
// started: those end as the role goes; a role that never had a profile started none.
TEST_F(ChromecastRemoteRuntimeTest, TheRoleEndsItsButtonsInteractionsAsItGoes) {
  const lumaro::Uuid profile = remote().ensureProfile();
  port().calls.clear();
  chromecast.make();
  EXPECT_EQ(port().callsStartingWith("cancelConfigured"),
            (Lines{"cancelConfiguredButtonInteractions chromecast:" + profile.uuidString() +
                   " disposed"}));

  port().calls.clear();
  chromecast.make();
  EXPECT_EQ(port().callsStartingWith("cancelConfigured"), Lines{});
}

TEST_F(ChromecastRemoteRuntimeTest, TheStartUpAuthorizationStartsTheChannelOnce) {
  channelReady();
  const lumaro::Uuid profile = connectedProfileWithAHeldControl();

  remote().handleStatusChange(Link::Connected{"Remote"});
  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::authorizationNeeded);
  EXPECT_TRUE(remote().startupAuthorizationAttempted());
  EXPECT_TRUE(testbed.chromecast().hciRequested);
  const Lines& calls = testbed.chromecast().calls();
  const auto start = std::find(calls.begin(), calls.end(), "hci.start");
  ASSERT_NE(start, calls.end());
  ASSERT_NE(start + 1, calls.end());
  EXPECT_EQ(*(start + 1), "refreshHCIIdentity");
  // The buttons start over on the channel: nothing held, no readiness until a press shows it.
  EXPECT_TRUE(published().activeChromecastControlIDs->empty());
  EXPECT_TRUE(readinessForgotten(profile));
  EXPECT_EQ(log.linesStartingWith("CHROMECAST CONTROL"),
            Lines{"CHROMECAST CONTROL phase=completed result=state_reset "
                  "reason=diagnostic_channel_started"});

  // The channel ended on its own; a later link is not asked for it again.
  testbed.chromecast().hciRequested = false;
  remote().handleStatusChange(Link::Disconnected{});
  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::waitingForDevice);
  remote().handleStatusChange(Link::Connected{"Remote"});

  EXPECT_EQ(log.linesStartingWith("K4T4T HCI phase="),
            Lines{"K4T4T HCI phase=authorization_requested source=startup"});
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hci.start"), 1);
}

TEST_F(ChromecastRemoteRuntimeTest, WithoutACandidateTheHCIStatusNeverChanges) {
  channelReady();
  testbed.chromecast().setHasK4HCICandidate(false);
  remote().updateK4HCIStatus(K4T4THCIStatus::helperUnavailable);
  log.clear();

  remote().handleStatusChange(Link::Connected{"Remote"});
  remote().refreshK4HCIAvailability(HIDPermissionSnapshot{});
  port().isStarted = false;
  remote().refreshK4HCIAvailability(std::nullopt);

  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::helperUnavailable);
  EXPECT_TRUE(log.linesStartingWith("K4T4T HCI").empty());
}

TEST_F(ChromecastRemoteRuntimeTest, TheChannelWaitsInTheStateTheLinkAndSettingsCallFor) {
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
      {"HCI buttons off", [this] { settings().preferences().chromecastHCIButtonsEnabled = false; },
       connected, K4T4THCIStatus::authorizationNeeded, K4T4THCIStatus::disabled},
      {"mapping off", [this] { settings().preferences().customMappingEnabled = false; }, connected,
       K4T4THCIStatus::disabled, K4T4THCIStatus::mappingRequired},
      {"no accessibility", [this] { port().permissions.accessibilityGranted = false; }, connected,
       K4T4THCIStatus::disabled, K4T4THCIStatus::permissionRequired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chromecast.make();
    port().isSystemSuspended = false;
    port().permissions = kGranted;
    channelReady();
    if (c.arrange) {
      c.arrange();
    }
    remote().updateK4HCIStatus(c.shownBefore);
    remote().handleStatusChange(c.link);

    remote().refreshK4HCIAvailability(std::nullopt);

    EXPECT_EQ(published().k4HCIStatus.get(), c.expected);
  }
}

TEST_F(ChromecastRemoteRuntimeTest, AStoppedChannelIsStoppedBeforeTheStatusShows) {
  channelReady();
  testbed.chromecast().hciRequested = true;
  testbed.chromecast().setHciIdentityReadEnabled(true);

  remote().refreshK4HCIAvailability(
      HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = false});

  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::permissionRequired);
  EXPECT_FALSE(testbed.chromecast().hciRequested);
  EXPECT_FALSE(testbed.chromecast().hciIdentityReadEnabled());
  EXPECT_EQ(testbed.chromecast().calls(), Lines{"hci.stop"});

  // A running channel reports its own states: nothing is decided for it.
  testbed.chromecast().hciRequested = true;
  remote().refreshK4HCIAvailability(kGranted);
  EXPECT_EQ(published().k4HCIStatus.get(), K4T4THCIStatus::permissionRequired);
}

TEST_F(ChromecastRemoteRuntimeTest, TheFacadeSilencesTheNativeKeysThroughTheButtonRoad) {
  ChromecastNativeInput& nativeInput = testbed.chromecast().nativeInput();
  port().calls.clear();
  port().nativeKeysArePrepared = true;
  EXPECT_TRUE(nativeInput.prepareNativeInput({0x700000035, 0xC00000041}));
  port().nativeKeysArePrepared = false;
  EXPECT_FALSE(nativeInput.prepareNativeInput({0x700000035}));
  nativeInput.restoreNativeInput();
  EXPECT_EQ(port().calls,
            (Lines{"prepareNativeKeys 2", "prepareNativeKeys 1", "restoreNativeKeys"}));
}

TEST_F(ChromecastRemoteRuntimeTest, TheRuntimeFollowsTheSwitchOnlyWhileStarted) {
  settings().preferences().customMappingEnabled = true;
  port().isStarted = false;
  remote().syncRuntimeState();
  EXPECT_TRUE(testbed.chromecast().calls().empty());

  port().isStarted = true;
  testbed.chromecast().setRunning(true);
  remote().syncRuntimeState();
  EXPECT_TRUE(testbed.chromecast().hidMonitor().enabled());
  EXPECT_EQ(testbed.chromecast().calls(), (Lines{"hid.updateNativeInput", "bridge.start"}));

  settings().preferences().chromecastEnabled = false;
  remote().handleStatusChange(Link::Searching{});
  remote().syncRuntimeState();
  EXPECT_EQ(testbed.chromecast().calls().back(), "bridge.stop");
  EXPECT_EQ(published().chromecastStatus.get(), Link{Link::Disabled{}});
}

}  // namespace
}  // namespace kestrune
