// The HCI button channel: the helper's lease, the PacketLogger stream and its statuses, the
// remote's identity and its read schedule, control edges with their hold time-out, and the
// failures that stop the channel. Everything runs on one virtual clock.

#include "Kestrune/chromecast_driver/K4T4THCIController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/support/chromecast_driver/K4T4THCIHost.h"
#include "tests/support/chromecast_driver/K4T4THCITrace.h"

namespace kestrune {
namespace {

using std::chrono::seconds;
using Status = K4T4THCIStatus;
using Phase = ChromecastRemoteControlPhase;
using Control = ChromecastRemoteControl;

const lumaro::Bytes channelSerial = lumaro::bytesOf("G0ABC12345");
constexpr std::uint16_t kRemoteHandle = 0x040;

// The helper answers every request at once unless the test holds its prepare.
class HCIChannelTest : public ::testing::Test {
 protected:
  HCIChannelTest() {
    host.placeTraceRight();
    connector.setResponder(
        [this](std::string_view selector) -> std::optional<std::pair<bool, std::string>> {
          if (selector == "prepareButtonConfigurationWithReply:") {
            if (holdPrepare)
              return std::nullopt;
            return std::pair{prepareSucceeds,
                             prepareSucceeds ? "ready" : "configuration_enable_failed"};
          }
          if (selector == "sealAuthorizationRightWithReply:")
            return std::pair{true, "sealed"};
          if (selector == "renewButtonConfigurationWithReply:")
            return std::pair{true, "renewed"};
          return std::pair{true, "released"};
        });
    subscriptions.push_back(controller.statusChanged().connect(
        [this](Status status) { statuses.emplace_back(lumaro::toRaw(status)); }));
    subscriptions.push_back(controller.controlEvent().connect(
        [this](const ChromecastRemoteControlEvent& event) { events.push_back(event); }));
    subscriptions.push_back(controller.identityReadWanted().connect(
        [this] { reads.push_back(clock.uptime() - startedAt); }));
  }
  ~HCIChannelTest() override {
    controller.stop();
    advance(seconds(60));
  }

  void settle() { host.settle(); }
  void advance(lumaro::Duration by) { host.advance(by); }

  // Started with the remote available, the stream authorized and the serial handed over.
  void startStreaming() {
    controller.setTargetAvailable(true);
    controller.start();
    settle();
    controller.identify(channelSerial);
    settle();
  }
  // The remote answers the read on its connection: the identity is bound.
  void bindRemote() {
    trace.sendPacket(test::hciSerialReadRequest(kRemoteHandle));
    trace.sendPacket(test::hciSerialResponse(kRemoteHandle, channelSerial));
    settle();
  }
  void press(std::uint16_t usage) {
    trace.sendPacket(test::hciButtonNotification(kRemoteHandle, usage));
    settle();
  }

  lumaro::VirtualClock clock{lumaro::Date{0}};
  lumaro::VirtualMainQueue main{clock};
  test::K4T4THCIHost host{main};
  lumaro::platform::SimServiceConnector& connector = host.connector;
  lumaro::platform::SimAuthorizationRights& rights = host.rights;
  lumaro::platform::SimPacketLoggerService& trace = host.trace;
  lumaro::ScopedLogCapture log;
  bool holdPrepare = false;
  bool prepareSucceeds = true;
  lumaro::MonotonicTime startedAt = clock.uptime();
  std::vector<std::string> statuses;
  std::vector<ChromecastRemoteControlEvent> events;
  std::vector<lumaro::Duration> reads;
  K4T4THCIController controller{host.environment()};
  std::vector<lumaro::Subscription> subscriptions;
};

TEST_F(HCIChannelTest, OpensTheStreamBindsTheRemoteAndDeliversItsButtons) {
  startStreaming();
  EXPECT_EQ(host.queueSet.labels().front(), "com.fernwick.k4t4t.k4.hci");
  EXPECT_EQ(statuses, (std::vector<std::string>{"preparing", "authorization_required",
                                                "waiting_for_stream", "waiting_for_identity"}));
  EXPECT_FALSE(reads.empty());

  bindRemote();
  EXPECT_EQ(statuses.back(), "identity_verified");
  press(0x42);
  press(0x00);
  EXPECT_EQ(events, (std::vector<ChromecastRemoteControlEvent>{
                        {Control::up, Phase::began, 1, std::nullopt},
                        {Control::up, Phase::ended, 2, std::nullopt}}));
  EXPECT_EQ(log.linesStartingWith("K4T4T HCI CONTROL"),
            (std::vector<std::string>{"K4T4T HCI CONTROL phase=began control=up",
                                      "K4T4T HCI CONTROL phase=ended control=up"}));
}

TEST_F(HCIChannelTest, ReadsTheSerialOnAScheduleUntilBound) {
  startStreaming();
  reads.clear();
  startedAt = clock.uptime();
  controller.identify(lumaro::bytesOf("G0ZZZ99999"));  // a new serial starts the attempts afresh
  settle();
  advance(seconds(46));
  std::vector<lumaro::Duration> expected;
  for (int at : {0, 3, 6, 9, 12, 15, 30, 45})
    expected.push_back(seconds(at));
  EXPECT_EQ(reads, expected);
}

TEST_F(HCIChannelTest, IgnoresIdentityBeforeTheTargetAndTheSameSerialTwice) {
  controller.start();
  settle();
  controller.identify(channelSerial);  // no target yet: ignored
  controller.setTargetAvailable(true);
  settle();
  bindRemote();
  EXPECT_NE(statuses.back(), "identity_verified");

  controller.identify(channelSerial);
  settle();
  bindRemote();
  ASSERT_EQ(statuses.back(), "identity_verified");
  press(0x42);
  controller.identify(channelSerial);  // the same serial: the held control stays
  settle();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(HCIChannelTest, CancelsAHeldControlAfterTenSecondsUnlessReleased) {
  startStreaming();
  bindRemote();
  press(0x42);
  advance(seconds(5));
  press(0x00);
  advance(seconds(10));
  press(0x43);
  advance(seconds(10));
  EXPECT_EQ(events, (std::vector<ChromecastRemoteControlEvent>{
                        {Control::up, Phase::began, 1, std::nullopt},
                        {Control::up, Phase::ended, 2, std::nullopt},
                        {Control::down, Phase::began, 3, std::nullopt},
                        {Control::down, Phase::cancelled, 4, "release_timeout"}}));
  // The remote's own release of down arrives with the next press; a changed serial then
  // cancels the held control, numbered on.
  press(0x42);
  controller.identify(lumaro::bytesOf("G0ZZZ99999"));
  EXPECT_EQ(std::vector(events.begin() + 4, events.end()),
            (std::vector<ChromecastRemoteControlEvent>{
                {Control::down, Phase::ended, 5, std::nullopt},
                {Control::up, Phase::began, 6, std::nullopt},
                {Control::up, Phase::cancelled, 7, "identity_changed"}}));
}

TEST_F(HCIChannelTest, ASerialAnsweredOnASecondConnectionIsAConflict) {
  startStreaming();
  bindRemote();
  trace.sendPacket(test::hciSerialReadRequest(0x041));
  trace.sendPacket(test::hciSerialResponse(0x041, channelSerial));
  settle();
  controller.identify(channelSerial);
  settle();
  EXPECT_EQ(statuses.back(), "identity_conflict");
  EXPECT_FALSE(controller.isStarted());
  EXPECT_EQ(log.linesStartingWith("K4T4T HCI HELPER"),
            std::vector<std::string>{"K4T4T HCI HELPER phase=released restored=true"});
}

TEST_F(HCIChannelTest, FailuresStopTheChannel) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* status;
  };
  const Case cases[] = {
      {"stream error",
       [this] { trace.sendError(lumaro::platform::PacketLoggerError::interrupted); },
       "capture_failed"},
      {"lost lease", [this] { connector.lastConnection()->end(); }, "capture_failed"},
      {"profile", [this] { trace.sendProfileRequiredNote(); }, "profile_required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startStreaming();
    c.fail();
    advance(seconds(1));
    EXPECT_EQ(statuses.back(), c.status);
    EXPECT_FALSE(controller.isStarted());
    statuses.clear();
  }
  EXPECT_EQ(log.linesStartingWith("K4T4T HCI phase=failed").size(), 1u);
}

TEST_F(HCIChannelTest, AHelperThatRefusesLeavesTheChannelStopped) {
  prepareSucceeds = false;
  controller.start();
  settle();
  EXPECT_EQ(statuses, (std::vector<std::string>{"preparing", "helper_unavailable"}));
  EXPECT_FALSE(controller.isStarted());
  EXPECT_EQ(trace.connectionCount(), 0);
}

TEST_F(HCIChannelTest, AStaleAttemptsLateReadyReleasesItsLease) {
  holdPrepare = true;
  controller.start();
  settle();
  auto first = connector.lastConnection();
  controller.stop();
  controller.start();
  settle();
  first->answer("prepareButtonConfigurationWithReply:", true, "ready");
  settle();
  EXPECT_EQ(first->sentSelectors().back(), "releaseConfigurationWithReply:");
  EXPECT_EQ(trace.connectionCount(), 0);
}

}  // namespace
}  // namespace kestrune
