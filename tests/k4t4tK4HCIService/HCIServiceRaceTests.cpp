// The helper's locks under real threads: sessions racing for the one lease, and an expiry that
// fires while the owner renews. Built and run under ThreadSanitizer by the tsan preset.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/xpc/sim/SimServiceListener.h"
#include "k4t4tK4HCIService/HCIClientTrust.h"
#include "k4t4tK4HCIService/HCIService.h"
#include "k4t4tK4HCIService/HCIServiceCoordinator.h"
#include "tests/k4t4tK4HCIService/HCIStoreTestbed.h"

namespace lumaro::hci {
namespace {

using namespace testbed;

class HCIServiceRaceTest : public HCIStoreTestbed {
 protected:
  int count(std::string_view event) {
    std::lock_guard lock(linesMutex);
    return static_cast<int>(std::ranges::count(lines, std::string(event)));
  }
  bool journalActive() {
    auto state = store->readState();
    return state && state->active;
  }

  std::mutex linesMutex;
  std::vector<std::string> lines;
  VirtualClock clock;
  VirtualWorkQueue expiries{clock};
  HCIServiceCoordinator coordinator{*store, expiries, 0, [this](std::string_view event) {
                                      std::lock_guard lock(linesMutex);
                                      lines.emplace_back(event);
                                    }};
};

TEST_F(HCIServiceRaceTest, RacingSessionsTakeTheLeaseOneAtATime) {
  constexpr std::string_view kTeam = "LUMAROTEAM";
  // The listener's threads draw session identifiers at once, as the system source allows.
  platform::SystemRandomSource sessionIdentifiers;
  HCIService service(coordinator, HCIClientTrust::requirementFor(kTeam), sessionIdentifiers);
  platform::SimServiceListener listener;
  listener.setDelegate(service);
  listener.resume();
  const platform::CodeSigningIdentity application{"com.fernwick.k4t4t", std::string(kTeam)};

  constexpr int kSessions = 4;
  constexpr int kRounds = 25;
  std::atomic<int> holders = 0;
  std::atomic<int> overlaps = 0;
  std::atomic<int> leases = 0;
  std::vector<std::thread> sessions;
  for (int s = 0; s < kSessions; ++s) {
    sessions.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        auto client = listener.connect(application);
        bool ready = false;
        client->send("prepareButtonConfigurationWithReply:",
                     [&](bool ok, std::string) { ready = ok; });
        if (!ready) {
          continue;
        }
        if (holders.fetch_add(1) != 0) {
          ++overlaps;
        }
        ++leases;
        bool sealed = false;
        client->send("sealAuthorizationRightWithReply:",
                     [&](bool ok, std::string) { sealed = ok; });
        EXPECT_TRUE(sealed);
        holders.fetch_sub(1);
        // Every other round gives the lease back by closing the connection instead.
        if (round % 2 == 0) {
          client->send("releaseConfigurationWithReply:",
                       [](bool ok, std::string detail) { EXPECT_TRUE(ok) << detail; });
        }
      }
    });
  }
  for (auto& session : sessions) {
    session.join();
  }
  EXPECT_EQ(overlaps, 0);
  EXPECT_GT(leases, 0);
  EXPECT_EQ(count("lease_acquired active_leases=1"), leases.load());
  EXPECT_EQ(count("lease_released active_leases=0"), leases.load());
  EXPECT_FALSE(journalActive());
}

TEST_F(HCIServiceRaceTest, AnExpiryRacingARenewalEitherEndsTheLeaseOrDoesNothing) {
  const Uuid owner = Uuid::fromRandomBytes({1});
  for (int attempt = 0; attempt < 50; ++attempt) {
    ASSERT_TRUE(coordinator.acquire(owner));
    ASSERT_TRUE(coordinator.seal(owner));
    clock.advance(HCIServiceCoordinator::sealedLease);
    const int expiredBefore = count("lease_expired");
    std::atomic<bool> renewed = false;
    std::thread expiry([&] { expiries.runDue(); });
    std::thread renewal([&] { renewed = coordinator.renew(owner); });
    expiry.join();
    renewal.join();
    const bool expired = count("lease_expired") > expiredBefore;
    EXPECT_NE(expired, renewed.load()) << "attempt " << attempt;
    EXPECT_EQ(journalActive(), renewed.load());
    if (renewed) {
      ASSERT_TRUE(coordinator.release(owner));
    }
  }
}

}  // namespace
}  // namespace lumaro::hci
