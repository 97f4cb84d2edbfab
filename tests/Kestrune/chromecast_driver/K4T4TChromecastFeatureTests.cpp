// The Chromecast facade: which button path's edges pass, how the link status steers the HCI
// channel, the statuses it reports and the bridge's reconnection.

#include "Kestrune/chromecast_driver/K4T4TChromecastFeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"
#include "tests/support/chromecast_driver/K4T4THCIHost.h"
#include "tests/support/chromecast_driver/K4T4THIDMonitorHost.h"

namespace kestrune {
namespace {

using Phase = ChromecastRemoteControlPhase;
using Control = ChromecastRemoteControl;
using Status = K4T4THCIStatus;

const ChromecastLinkStatus linkConnected = ChromecastLinkStatus::Connected{"Chromecast Remote"};

class ChromecastFacadeTest : public ::testing::Test {
 protected:
  ChromecastFacadeTest() {
    eventSubscription = facade.controlEvent().connect(
        [this](const ChromecastRemoteControlEvent& event) { passed.push_back(event); });
    statusSubscription = facade.k4HCIStatusChanged().connect(
        [this](Status status) { statuses.emplace_back(lumaro::toRaw(status)); });
  }

  void settle() { hci.settle(); }

  test::K4T4THIDMonitorHost host;
  test::K4T4THCIHost hci{host.queue};
  lumaro::platform::SimBluetoothLowEnergy bluetooth{host.queue};
  K4T4TChromecastFeature facade{{.bluetooth = bluetooth,
                                 .defaults = host.defaults,
                                 .hid = host.hid,
                                 .nativeInput = host.nativeInput,
                                 .hciCandidate = true,
                                 .hci = hci.environment()}};
  std::vector<ChromecastRemoteControlEvent> passed;
  std::vector<std::string> statuses;
  lumaro::Subscription eventSubscription;
  lumaro::Subscription statusSubscription;
};

TEST_F(ChromecastFacadeTest, HIDEdgesGiveWayToTheTraceOnlyWhileTheChannelIsRequested) {
  auto& hid = facade.bridge().hidMonitor();
  const ChromecastRemoteControlEvent edge{Control::up, Phase::began, 1, std::nullopt};
  hid.controlEventWithLayout().emit(edge, K4T4THIDLayout::jieli);
  hid.controlEventWithLayout().emit(edge, K4T4THIDLayout::automatic);
  facade.controller().controlEvent().emit(edge);
  facade.controller().statusChanged().emit(Status::preparing);
  EXPECT_EQ(passed.size(), 2u) << "not requested: every HID edge, no HCI edge";
  EXPECT_TRUE(statuses.empty());

  passed.clear();
  facade.hciRequested = true;
  hid.controlEventWithLayout().emit(edge, K4T4THIDLayout::jieli);
  hid.controlEventWithLayout().emit(edge, K4T4THIDLayout::automatic);
  hid.controlEventWithLayout().emit(edge, K4T4THIDLayout::googleA0);
  EXPECT_EQ(passed.size(), 1u) << "requested: only the googleA0 layout's";
}

TEST_F(ChromecastFacadeTest, ASuspendedChannelStillReleasesAHeldControl) {
  facade.hciRequested = true;
  facade.hciSuspended = true;
  auto& controller = facade.controller();
  controller.controlEvent().emit({Control::up, Phase::began, 1, std::nullopt});
  controller.controlEvent().emit({Control::up, Phase::ended, 2, std::nullopt});
  controller.controlEvent().emit({Control::up, Phase::cancelled, 3, "release_timeout"});
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed.front().phase, Phase::cancelled);
}

TEST_F(ChromecastFacadeTest, ATerminalStatusEndsTheRequestBeforeItIsReported) {
  facade.hciRequested = true;
  bool requestedWhenReported = true;
  statusSubscription = facade.k4HCIStatusChanged().connect(
      [&](Status) { requestedWhenReported = facade.hciRequested; });
  facade.controller().statusChanged().emit(Status::captureFailed);
  EXPECT_FALSE(requestedWhenReported);
  facade.controller().controlEvent().emit({Control::up, Phase::cancelled, 1, "release_timeout"});
  EXPECT_TRUE(passed.empty());
}

TEST_F(ChromecastFacadeTest, TheLinkStatusSteersTheChannel) {
  struct Case {
    const char* name;
    ChromecastLinkStatus status;
    bool suspended;
    std::vector<std::string> reported;
    bool stillRequested;
  };
  const Case cases[] = {
      {"unsupported",
       ChromecastLinkStatus::Unsupported{"dis_mismatch"},
       false,
       {"unsupported_device"},
       false},
      {"unauthorized",
       ChromecastLinkStatus::Unauthorized{},
       false,
       {"bluetooth_permission_required"},
       false},
      {"connected while suspended, no stream", linkConnected, true, {"paused"}, false},
      {"searching while suspended, no stream",
       ChromecastLinkStatus::Searching{},
       true,
       {"paused"},
       false},
      // Waiting without a ready stream reports nothing.
      {"disconnected", ChromecastLinkStatus::Disconnected{}, false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    statuses.clear();
    facade.hciRequested = true;
    facade.hciSuspended = c.suspended;
    facade.refreshHCIIdentity(c.status);
    EXPECT_EQ(statuses, c.reported);
    EXPECT_EQ(facade.hciRequested, c.stillRequested);
    EXPECT_FALSE(facade.bridge().hciIdentityReadEnabled());
  }
  // Nothing happens unless the channel is requested: a later connection restarts nothing.
  statuses.clear();
  facade.hciRequested = false;
  facade.refreshHCIIdentity(linkConnected);
  EXPECT_TRUE(statuses.empty());
  EXPECT_FALSE(facade.controller().isStarted());
}

// A connected Google remote, which can carry the channel.
class ConnectedFacadeTest : public ChromecastFacadeTest {
 protected:
  ConnectedFacadeTest() {
    hci.placeTraceRight();
    hci.connector.setResponder([](std::string_view) { return std::pair{true, std::string()}; });
    facade.feature().start();
    settle();
  }
  int serialReads() { return remote.peripheral().readCount(remote.handles().serialNumber); }

  lumaro::platform::SimChromecastVoiceRemote remote{
      bluetooth, lumaro::platform::SimChromecastVoiceRemote::google(
                     *lumaro::Uuid::parse("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"))};
};

TEST_F(ConnectedFacadeTest, ConnectedTwiceReadsTheSerialOnce) {
  ASSERT_TRUE(facade.feature().supportsHCIButtonChannel());
  ASSERT_EQ(serialReads(), 0) << "no channel requested, no read";
  facade.hciRequested = true;
  facade.refreshHCIIdentity(linkConnected);
  facade.refreshHCIIdentity(linkConnected);
  settle();
  EXPECT_EQ(serialReads(), 1);
  EXPECT_TRUE(facade.bridge().hciIdentityReadEnabled());
}

TEST_F(ConnectedFacadeTest, ConnectedWhileSuspendedIdlesAReadyStream) {
  facade.hciRequested = true;
  facade.controller().start();
  settle();
  ASSERT_TRUE(facade.controller().isStreamReady());
  facade.refreshHCIIdentity(linkConnected);
  settle();
  ASSERT_EQ(statuses.back(), "waiting_for_identity");

  statuses.clear();
  facade.hciSuspended = true;
  facade.refreshHCIIdentity(linkConnected);
  EXPECT_EQ(statuses, std::vector<std::string>{"paused"});
  EXPECT_TRUE(facade.hciRequested);
  EXPECT_TRUE(facade.controller().isStarted()) << "idled, not stopped";
  EXPECT_FALSE(facade.bridge().hciIdentityReadEnabled());

  // Back from the suspension the remote is a target again and its serial is read afresh.
  statuses.clear();
  const int reads = serialReads();
  facade.hciSuspended = false;
  facade.refreshHCIIdentity(linkConnected);
  settle();
  EXPECT_EQ(statuses.front(), "waiting_for_identity");
  EXPECT_GT(serialReads(), reads);
  facade.controller().stop();
  settle();
}

TEST_F(ChromecastFacadeTest, ReconnectRestartsTheBridgeAndForgetsRejectedRemotes) {
  facade.bridge().rejected().insert(*lumaro::Uuid::parse("1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9"));
  std::vector<std::string> links;
  const lumaro::Subscription linkSubscription = facade.statusChanged().connect(
      [&](const ChromecastLinkStatus& status) { links.push_back(status.localizationKey()); });
  facade.feature().start();
  settle();
  links.clear();
  facade.reconnect();
  settle();
  EXPECT_TRUE(facade.bridge().rejected().empty());
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links.front(), "chromecast.status.disabled");
  EXPECT_TRUE(facade.bridge().enabled());
}

TEST_F(ChromecastFacadeTest, ReadsTheCandidateFlagItWasGiven) {
  EXPECT_TRUE(facade.hasK4HCICandidate());
}

}  // namespace
}  // namespace kestrune
