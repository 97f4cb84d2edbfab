// The lease coordinator on virtual time: one lease at a time, acquired, sealed, renewed,
// released or expired, with the restore retries and the helper's log lines.

#include "k4t4tK4HCIService/HCIServiceCoordinator.h"

#include <gtest/gtest.h>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "tests/k4t4tK4HCIService/HCIStoreTestbed.h"
#include "tests/support/VirtualTimeline.h"

namespace lumaro::hci {
namespace {

using namespace testbed;
using Lines = std::vector<std::string>;

constexpr auto kPacketLoggerRight = HCIConfigurationStore::packetLoggerRightName;

Uuid sessionNamed(std::uint8_t tag) {
  Uuid::Bytes bytes{};
  bytes[0] = tag;
  return Uuid(bytes);
}

const Uuid kOwner = sessionNamed(1);
const Uuid kOther = sessionNamed(2);

class HCIServiceCoordinatorTest : public HCIStoreTestbed {
 public:
  // The failure tables arrange these.
  using HCIStoreTestbed::rights;
  using HCIStoreTestbed::store;

  HCIServiceCoordinatorTest() { makeCoordinator(0); }

  void makeCoordinator(uid_t user) {
    coordinator.reset();
    coordinator = std::make_unique<HCIServiceCoordinator>(
        *store, expiries, user,
        [this](std::string_view event) { timeline.record(std::string(event)); });
  }

  void at(int seconds) { timeline.at(seconds * 1000LL); }
  bool journalActive() {
    auto state = store->readState();
    return state && state->active;
  }
  // The enabling reload fails; the rollback's succeeds.
  void failReloadOnce() {
    processes.installProgram(kReloadProgram,
                             [runs = std::make_shared<int>(0)](const auto&, Duration) {
                               platform::ChildProcessResult result;
                               result.exitStatus = (*runs)++ == 0 ? 1 : 0;
                               return result;
                             });
  }
  void failReload() {
    processes.installProgram(kReloadProgram, platform::SimChildProcesses::exitingWith(1));
  }

  VirtualClock clock;
  VirtualMainQueue main{clock};
  VirtualWorkQueue expiries{clock};
  test::VirtualTimeline timeline{main, {&expiries}};
  std::unique_ptr<HCIServiceCoordinator> coordinator;
};

TEST_F(HCIServiceCoordinatorTest, UnrenewedLeaseExpiresAndIsRestored) {
  EXPECT_TRUE(coordinator->acquire(kOwner));
  EXPECT_TRUE(journalActive());
  EXPECT_TRUE(rights.right(kPacketLoggerRight).has_value());
  EXPECT_FALSE(coordinator->renew(kOwner)) << "an unsealed lease cannot be renewed";
  at(144);
  EXPECT_TRUE(journalActive());
  at(145);
  EXPECT_EQ(timeline.lines, (Lines{"0 lease_acquired active_leases=1", "145000 lease_expired",
                                   "145000 lease_released active_leases=0"}));
  EXPECT_FALSE(journalActive());
  EXPECT_EQ(rights.right(kPacketLoggerRight), std::nullopt);
  EXPECT_TRUE(coordinator->acquire(kOther)) << "the lease is free again";
}

TEST_F(HCIServiceCoordinatorTest, SealedLeaseRunsThirtyFiveSecondsFromTheLastRenewal) {
  ASSERT_TRUE(coordinator->acquire(kOwner));
  at(10);
  EXPECT_TRUE(coordinator->seal(kOwner));
  EXPECT_EQ(rights.right(kPacketLoggerRight), std::nullopt) << "the original (none) is back";
  auto journal = store->readState();
  ASSERT_TRUE(journal.has_value());
  EXPECT_EQ(journal->authorizationRestored, true);
  at(44);
  EXPECT_TRUE(coordinator->renew(kOwner));
  at(78);
  EXPECT_TRUE(journalActive()) << "the expiry armed at the seal (45 s) is superseded";
  at(79);
  EXPECT_EQ(timeline.lines,
            (Lines{"0 lease_acquired active_leases=1", "10000 authorization_right result=restored",
                   "79000 lease_expired", "79000 lease_released active_leases=0"}));
  EXPECT_FALSE(journalActive());
}

TEST_F(HCIServiceCoordinatorTest, RefusedRequestsChangeNothingAndLogNothing) {
  EXPECT_FALSE(coordinator->seal(kOwner)) << "seal before prepare";
  EXPECT_TRUE(coordinator->release(kOther)) << "release with nothing held, lease free";
  ASSERT_TRUE(coordinator->acquire(kOwner));
  const struct {
    const char* what;
    std::function<bool()> request;
  } refused[] = {
      {"second prepare by the owner", [&] { return coordinator->acquire(kOwner); }},
      {"prepare by another session", [&] { return coordinator->acquire(kOther); }},
      {"seal by another session", [&] { return coordinator->seal(kOther); }},
      {"renew of an unsealed lease", [&] { return coordinator->renew(kOwner); }},
      {"release by another session while held", [&] { return coordinator->release(kOther); }},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(row.request());
  }
  ASSERT_TRUE(coordinator->seal(kOwner));
  EXPECT_FALSE(coordinator->seal(kOwner)) << "second seal";
  EXPECT_FALSE(coordinator->renew(kOther));
  EXPECT_EQ(timeline.lines,
            (Lines{"0 lease_acquired active_leases=1", "0 authorization_right result=restored"}));
  EXPECT_TRUE(coordinator->release(kOwner));
  EXPECT_FALSE(journalActive());
}

TEST_F(HCIServiceCoordinatorTest,
       FailingRestoreRetriesTwiceThenHoldsTheLeaseUntilTheOwnerReleases) {
  ASSERT_TRUE(coordinator->acquire(kOwner));
  failReload();
  EXPECT_FALSE(coordinator->release(kOwner));
  at(100);
  const std::string failed = "lease_release_failed journal_retained=true code=3";
  EXPECT_EQ(timeline.lines,
            (Lines{"0 lease_acquired active_leases=1", "0 " + failed, "5000 lease_expired",
                   "5000 " + failed, "15000 lease_expired", "15000 " + failed}));
  EXPECT_TRUE(journalActive());
  EXPECT_FALSE(coordinator->acquire(kOther)) << "nobody takes a lease over an unrestored system";
  EXPECT_FALSE(coordinator->release(kOther));

  processes.installProgram(kReloadProgram, platform::SimChildProcesses::exitingWith(0));
  EXPECT_TRUE(coordinator->release(kOwner));
  EXPECT_FALSE(journalActive());
  EXPECT_TRUE(coordinator->acquire(kOther));
}

TEST_F(HCIServiceCoordinatorTest, LeaseAfterLeaseKeepsOneRetiredPreferencesFile) {
  // Without a preferences file of its own, each restore retires the emptied file it made.
  auto retiredFiles = [this] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(store->stateDirectoryURL())) {
      count += entry.path().filename().string().starts_with("retired-empty-") ? 1 : 0;
    }
    return count;
  };
  ASSERT_TRUE(store->writeState(PersistedHCIState{}).has_value());
  const auto stranger = store->stateDirectoryURL() / "retired-empty-notes.plist";
  ASSERT_TRUE(writeFileAtomically(stranger, binaryOf({}), 0600));
  for (int lease = 0; lease < 40; ++lease) {
    ASSERT_TRUE(coordinator->acquire(kOwner));
    ASSERT_TRUE(coordinator->release(kOwner));
    ASSERT_EQ(retiredFiles(), 2) << "after lease " << lease << ", with the stranger";
  }
  EXPECT_FALSE(std::filesystem::exists(store->preferencesURL()));
  EXPECT_TRUE(std::filesystem::exists(stranger)) << "a file the store did not name stays";
}

TEST_F(HCIServiceCoordinatorTest, StopRestoresTheHeldLeaseAndTakesNoOther) {
  EXPECT_TRUE(coordinator->stop()) << "nothing held";
  makeCoordinator(0);
  ASSERT_TRUE(coordinator->acquire(kOwner));
  ASSERT_TRUE(coordinator->seal(kOwner));
  at(10);
  EXPECT_TRUE(coordinator->stop());
  EXPECT_FALSE(journalActive());
  EXPECT_EQ(rights.right(kPacketLoggerRight), std::nullopt);
  EXPECT_FALSE(coordinator->acquire(kOther));
  EXPECT_FALSE(coordinator->acquire(kOwner));
  EXPECT_TRUE(coordinator->release(kOwner)) << "the session's own end finds the lease free";
  at(100);
  EXPECT_EQ(timeline.lines,
            (Lines{"0 lease_acquired active_leases=1", "0 authorization_right result=restored",
                   "10000 lease_released active_leases=0"}))
      << "the sealed lease's expiry does nothing";
}

TEST_F(HCIServiceCoordinatorTest, StopThatCannotRestoreLeavesTheJournalForTheNextStart) {
  ASSERT_TRUE(coordinator->acquire(kOwner));
  failReload();
  EXPECT_FALSE(coordinator->stop());
  EXPECT_FALSE(coordinator->seal(kOwner));
  at(100);
  EXPECT_EQ(timeline.lines, (Lines{"0 lease_acquired active_leases=1",
                                   "0 lease_release_failed journal_retained=true code=3"}))
      << "no retry is armed";
  EXPECT_TRUE(journalActive());
}

// A failed acquire: its line with the failure's code, the right and preferences as they were,
// no active journal, and the lease still free.
struct FailedAcquire {
  const char* name;
  void (*arrange)(HCIServiceCoordinatorTest&);
  int code;
};

class HCIServiceFailedAcquireTest : public HCIServiceCoordinatorTest,
                                    public ::testing::WithParamInterface<FailedAcquire> {};

TEST_P(HCIServiceFailedAcquireTest, LogsItsCodeAndLeavesTheSystemAsItWas) {
  GetParam().arrange(*this);
  const auto rightBefore = rights.right(kPacketLoggerRight);
  const auto preferencesBefore = readFile(store->preferencesURL());
  EXPECT_FALSE(coordinator->acquire(kOwner));
  EXPECT_EQ(timeline.lines, (Lines{"0 lease_failed result=configuration_enable_failed code=" +
                                   std::to_string(GetParam().code)}));
  EXPECT_EQ(rights.right(kPacketLoggerRight), rightBefore);
  EXPECT_EQ(readFile(store->preferencesURL()), preferencesBefore);
  EXPECT_FALSE(journalActive());
  EXPECT_TRUE(coordinator->release(kOther)) << "the lease stayed free";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HCIServiceFailedAcquireTest,
    ::testing::Values(
        FailedAcquire{"LiveTracesAlreadyOn",
                      [](HCIServiceCoordinatorTest& test) {
                        ASSERT_TRUE(
                            test.store
                                ->writeRawPreferences(binaryOf(
                                    {{"HCITraces",
                                      platform::PropertyListDictionary{{"HCILiveTraces", true}}}}))
                                .has_value());
                      },
                      2},
        FailedAcquire{"AnotherApplicationsRight",
                      [](HCIServiceCoordinatorTest& test) {
                        test.rights.placeRight(
                            std::string(kPacketLoggerRight),
                            {{"class", "rule"}, {"identifier", "org.example.sniffer"}});
                      },
                      6},
        FailedAcquire{"ReloadFailsAndIsRolledBack",
                      [](HCIServiceCoordinatorTest& test) { test.failReloadOnce(); }, 3},
        FailedAcquire{"NotRoot",
                      [](HCIServiceCoordinatorTest& test) { test.makeCoordinator(1000); }, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HCIServiceCoordinatorTest, SystemAndClientRightsMayBeReplacedTemporarily) {
  for (const char* identifier : {"com.apple.PacketLogger", "com.fernwick.k4t4t"}) {
    SCOPED_TRACE(identifier);
    platform::PropertyListDictionary original{{"class", "rule"}, {"identifier", identifier}};
    rights.placeRight(std::string(kPacketLoggerRight), original);
    ASSERT_TRUE(coordinator->acquire(kOwner));
    ASSERT_TRUE(coordinator->seal(kOwner));
    EXPECT_EQ(rights.right(kPacketLoggerRight), original);
    ASSERT_TRUE(coordinator->release(kOwner));
  }
}

}  // namespace
}  // namespace lumaro::hci
