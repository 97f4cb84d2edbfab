#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "Foundation/Log.h"
#include "Foundation/Signal.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/xpc/sim/SimServiceConnector.h"

namespace kestrune {
namespace {

using HelperClient = AppleRemoteHCIConfigurationClient;
using std::chrono::seconds;

constexpr int kRounds = 200;

// One client over a scripted helper; the test thread runs the virtual queues while other
// threads answer, fail or stop.
struct ThreadedHelperBench {
  lumaro::VirtualClock clock{lumaro::Date{0}};
  lumaro::VirtualMainQueue main{clock};
  lumaro::VirtualWorkQueue utility{clock};
  lumaro::platform::SimServiceConnector connector;
  lumaro::platform::SimCodeSigning signing{lumaro::platform::CodeSigningIdentity{
      .identifier = "com.fernwick.k4t4t", .team = "AB12CD34EF"}};
  std::unique_ptr<HelperClient> client =
      std::make_unique<HelperClient>(connector, signing, utility, main);
  std::atomic<int> leaseLost{0};
  lumaro::Subscription leaseLosses;

  ThreadedHelperBench() {
    leaseLosses = client->onLeaseLost().connect([this] { ++leaseLost; });
  }
  ~ThreadedHelperBench() {
    client.reset();
    advance(seconds(60));
  }
  void advance(lumaro::Duration by) { lumaro::VirtualWorkQueue::advanceAll(main, {&utility}, by); }
};

TEST(HCIConfigurationClientThreadTest, ReplyErrorAndTimeOutCompleteEachRequestOnce) {
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> completions{0};
    ThreadedHelperBench bench;
    bench.client->prepare(true, [&](HelperClient::Result) { ++completions; });
    auto helper = bench.connector.lastConnection();
    std::thread replying(
        [&] { helper->answer("prepareButtonConfigurationWithReply:", true, "ready"); });
    std::thread failing([&] { helper->end(); });
    bench.advance(seconds(8));
    replying.join();
    failing.join();
    bench.advance(seconds(1));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(bench.leaseLost, 1);
  }
}

TEST(HCIConfigurationClientThreadTest, StopRacingALostConnectionEitherReleasesOrLosesTheLease) {
  for (int round = 0; round < kRounds; ++round) {
    lumaro::ScopedLogCapture log;
    ThreadedHelperBench bench;
    bench.client->prepare(true, [](HelperClient::Result) {});
    auto helper = bench.connector.lastConnection();
    helper->answer("prepareButtonConfigurationWithReply:", true, "ready");
    std::thread stopping([&] { bench.client->stop(); });
    std::thread ending([&] { helper->end(); });
    stopping.join();
    ending.join();
    bench.advance(seconds(60));
    const auto released = log.linesStartingWith("K4T4T HCI HELPER").size();
    EXPECT_EQ(released + static_cast<std::size_t>(bench.leaseLost.load()), 1u);
  }
}

TEST(HCIConfigurationClientThreadTest, ConcurrentPreparesKeepOneConnection) {
  for (int round = 0; round < kRounds; ++round) {
    // Declared first: the waiting prepare completes (timed out) as the bench ends.
    std::optional<HelperClient::Result> first;
    std::optional<HelperClient::Result> second;
    ThreadedHelperBench bench;
    std::thread a([&] { bench.client->prepare(true, [&](HelperClient::Result r) { first = r; }); });
    std::thread b(
        [&] { bench.client->prepare(true, [&](HelperClient::Result r) { second = r; }); });
    a.join();
    b.join();
    // Exactly one prepare was refused at once; the other waits on its resumed connection.
    EXPECT_NE(first.has_value(), second.has_value());
    const auto refused = first ? *first : second.value_or(HelperClient::Result::ready());
    EXPECT_EQ(refused, HelperClient::Result::failed("configuration_in_progress"));
    int resumed = 0;
    for (std::size_t i = 0; i < bench.connector.connectionCount(); ++i) {
      resumed += bench.connector.connection(i)->resumed() ? 1 : 0;
    }
    EXPECT_EQ(resumed, 1);
  }
}

}  // namespace
}  // namespace kestrune
