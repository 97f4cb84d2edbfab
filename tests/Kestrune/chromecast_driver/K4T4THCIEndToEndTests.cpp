// The HCI button channel from end to end: the facade over the simulated Jieli remote, the
// helper service in the test's process leasing the trace and its right, the simulated
// PacketLogger service checking that right, and the trace the remote's serial reads and button
// notifications leave in it. Everything runs on one virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Kestrune/chromecast_driver/K4T4TChromecastFeature.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"
#include "tests/support/chromecast_driver/InProcessHCIHelper.h"
#include "tests/support/chromecast_driver/K4T4THCIHost.h"
#include "tests/support/chromecast_driver/K4T4THIDMonitorHost.h"
#include "tests/support/chromecast_driver/K4T4TTraceTap.h"

namespace kestrune {
namespace {

using std::chrono::seconds;
using Phase = ChromecastRemoteControlPhase;
using Control = ChromecastRemoteControl;
using Strings = std::vector<std::string>;
using lumaro::platform::SimChromecastVoiceRemote;

constexpr std::uint16_t kRemoteConnection = 0x0040;
constexpr std::uint16_t kUsageUp = 0x42;

class HCIEndToEndTest : public ::testing::Test {
 protected:
  HCIEndToEndTest() {
    statusSubscription = facade.k4HCIStatusChanged().connect(
        [this](K4T4THCIStatus status) { statuses.emplace_back(lumaro::toRaw(status)); });
    eventSubscription = facade.controlEvent().connect(
        [this](const ChromecastRemoteControlEvent& event) { events.push_back(event); });
    facade.feature().start();
    settle();
  }
  ~HCIEndToEndTest() override {
    facade.k4HCI().stop();
    facade.feature().stop();
    advance(seconds(60));
  }

  std::vector<lumaro::VirtualWorkQueue*> queues() {
    auto all = hci.queues();
    all.push_back(&helper.expiries());
    return all;
  }
  void settle() { lumaro::VirtualWorkQueue::settle(host.queue, queues()); }
  void advance(lumaro::Duration by) {
    lumaro::VirtualWorkQueue::advanceAll(host.queue, queues(), by);
  }

  // The coordinator's switching the channel on: requested, started, then steered by the link.
  void requestChannel() {
    facade.hciRequested = true;
    facade.controller().start();
    facade.refreshHCIIdentity(facade.feature().status());
    settle();
  }
  void button(std::uint16_t usage) {
    tap.notifyButton(usage);
    settle();
  }
  int serialReads() { return remote.peripheral().readCount(remote.handles().serialNumber); }

  test::K4T4THIDMonitorHost host;
  test::K4T4THCIHost hci{host.queue};
  test::InProcessHCIHelper helper{hci.signing.ownSigningInformation().value(), hci.rights,
                                  host.queue.virtualClock()};
  lumaro::platform::SimBluetoothLowEnergy bluetooth{host.queue};
  SimChromecastVoiceRemote remote{bluetooth, SimChromecastVoiceRemote::jieli(*lumaro::Uuid::parse(
                                                 "0B6F5C2E-8D41-4A77-9E3B-2C1D0A9F8E71"))};
  test::K4T4TTraceTap tap{remote, hci.trace, kRemoteConnection};
  K4T4TChromecastFeature facade{{.bluetooth = bluetooth,
                                 .defaults = host.defaults,
                                 .hid = host.hid,
                                 .nativeInput = host.nativeInput,
                                 .hciCandidate = true,
                                 .hci = hci.environment(helper.connector())}};
  lumaro::ScopedLogCapture log;
  Strings statuses;
  std::vector<ChromecastRemoteControlEvent> events;
  lumaro::Subscription statusSubscription;
  lumaro::Subscription eventSubscription;
};

TEST_F(HCIEndToEndTest, TheHelpersLeaseOpensTheTraceAndTheRemotesButtonsArrive) {
  ASSERT_TRUE(facade.feature().supportsHCIButtonChannel());
  requestChannel();
  EXPECT_EQ(statuses, (Strings{"preparing", "authorization_required", "waiting_for_stream",
                               "waiting_for_identity", "identity_verified"}));
  EXPECT_TRUE(helper.leaseActive());

  // A press held past ten seconds is cancelled; one released in time is not.
  button(kUsageUp);
  advance(seconds(4));
  button(0);
  advance(seconds(10));
  button(kUsageUp);
  advance(seconds(10));
  EXPECT_EQ(events, (std::vector<ChromecastRemoteControlEvent>{
                        {Control::up, Phase::began, 1, std::nullopt},
                        {Control::up, Phase::ended, 2, std::nullopt},
                        {Control::up, Phase::began, 3, std::nullopt},
                        {Control::up, Phase::cancelled, 4, "release_timeout"}}));

  // The lease outlives its 35 s by the client's renewals.
  advance(seconds(60));
  EXPECT_TRUE(helper.leaseActive());
  EXPECT_TRUE(facade.hciRequested);
}

TEST_F(HCIEndToEndTest, TheSerialAnsweredOnASecondConnectionIsAConflict) {
  requestChannel();
  ASSERT_EQ(statuses.back(), "identity_verified");
  // Within the same identity window another connection answers the remote's serial.
  const lumaro::Bytes serial = *remote.peripheral().value(remote.handles().serialNumber);
  hci.trace.sendPacket(test::hciSerialReadRequest(kRemoteConnection + 1));
  hci.trace.sendPacket(test::hciSerialResponse(kRemoteConnection + 1, serial));
  bool requestedWhenReported = true;
  statusSubscription = facade.k4HCIStatusChanged().connect([&](K4T4THCIStatus status) {
    statuses.emplace_back(lumaro::toRaw(status));
    requestedWhenReported = facade.hciRequested;
  });
  settle();
  EXPECT_EQ(statuses.back(), "identity_conflict");
  EXPECT_FALSE(requestedWhenReported);
  EXPECT_FALSE(helper.leaseActive());
  EXPECT_EQ(log.linesStartingWith("K4T4T HCI HELPER"),
            Strings{"K4T4T HCI HELPER phase=released restored=true"});
}

TEST_F(HCIEndToEndTest, AnUnansweredSerialIsReadOnAScheduleUntilTheTraceShowsIt) {
  tap.missReads(true);
  requestChannel();
  ASSERT_EQ(statuses.back(), "waiting_for_identity");
  // Reads at 0, 3, 6, 9, 12 and 15 s, then every 15 s.
  std::vector<int> reads{serialReads()};
  for (int second = 1; second <= 45; ++second) {
    advance(seconds(1));
    reads.push_back(serialReads());
  }
  std::vector<int> readAt;
  for (std::size_t at = 1; at < reads.size(); ++at)
    if (reads[at] > reads[at - 1])
      readAt.push_back(static_cast<int>(at));
  EXPECT_EQ(readAt, (std::vector<int>{3, 6, 9, 12, 15, 30, 45}));

  // A button before the remote's connection is bound gives no edge.
  button(kUsageUp);
  EXPECT_TRUE(events.empty());
  tap.missReads(false);
  advance(seconds(15));
  EXPECT_EQ(statuses.back(), "identity_verified");
}

TEST_F(HCIEndToEndTest, ATraceFailureOrALostLeaseEndsTheChannel) {
  requestChannel();
  ASSERT_EQ(statuses.back(), "identity_verified");
  hci.trace.sendError(lumaro::platform::PacketLoggerError::invalid);
  settle();
  EXPECT_EQ(statuses.back(), "capture_failed");
  EXPECT_FALSE(facade.hciRequested);
  const Strings failures = log.linesStartingWith("K4T4T HCI phase=failed reason=");
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_FALSE(helper.leaseActive());

  statuses.clear();
  requestChannel();
  ASSERT_EQ(statuses.back(), "identity_verified");
  helper.endConnections();
  settle();
  EXPECT_EQ(statuses.back(), "capture_failed");
  EXPECT_FALSE(facade.hciRequested);
  EXPECT_FALSE(helper.leaseActive());
}

}  // namespace
}  // namespace kestrune
