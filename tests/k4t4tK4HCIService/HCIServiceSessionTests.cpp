// The helper as its clients see it: the requirement each connection gets, the sessions over the
// shared coordinator with their reply tokens, the end of a connection, and the start-up steps.

#include <gtest/gtest.h>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/xpc/sim/SimServiceListener.h"
#include "k4t4tK4HCIService/HCIClientTrust.h"
#include "k4t4tK4HCIService/HCIRequestHandler.h"
#include "k4t4tK4HCIService/HCIService.h"
#include "k4t4tK4HCIService/HCIServiceCoordinator.h"
#include "k4t4tK4HCIService/HCIServiceStartup.h"
#include "tests/k4t4tK4HCIService/HCIStoreTestbed.h"

namespace lumaro::hci {
namespace {

using namespace testbed;
using platform::CodeSigningIdentity;
using platform::SimServiceClient;

constexpr std::string_view kTeam = "LUMAROTEAM";
const CodeSigningIdentity kApplication{"com.fernwick.k4t4t", std::string(kTeam), true};

struct Answer {
  bool ok = false;
  std::string detail;
  friend bool operator==(const Answer&, const Answer&) = default;
};

// The one answer a request got; a second or a missing answer fails the test.
std::optional<Answer> ask(SimServiceClient& client, AppleRemoteHCIRequest request) {
  std::optional<Answer> answer;
  int answers = 0;
  client.send(std::string(toRaw(request)), [&](bool ok, std::string detail) {
    ++answers;
    answer = Answer{ok, std::move(detail)};
  });
  EXPECT_LE(answers, 1);
  return answer;
}

class HCIServiceSessionTest : public HCIStoreTestbed {
 protected:
  HCIServiceSessionTest() {
    listener.setDelegate(service);
    listener.resume();
  }

  bool journalActive() {
    auto state = store->readState();
    return state && state->active;
  }
  bool logged(std::string_view event) const {
    return std::ranges::find(lines, std::string(event)) != lines.end();
  }

  std::vector<std::string> lines;
  HCIServiceLog log = [this](std::string_view event) { lines.emplace_back(event); };
  VirtualClock clock;
  VirtualWorkQueue expiries{clock};
  HCIServiceCoordinator coordinator{*store, expiries, 0, log};
  HCIService service{coordinator, HCIClientTrust::requirementFor(kTeam), random};
  platform::SimServiceListener listener;
};

TEST_F(HCIServiceSessionTest, ServesALeaseFromPrepareToReleaseOnOneConnection) {
  auto client = listener.connect(kApplication);
  using enum AppleRemoteHCIRequest;
  EXPECT_EQ(ask(*client, prepareButtonConfiguration), (Answer{true, "ready"}));
  EXPECT_EQ(ask(*client, renewButtonConfiguration), (Answer{false, "lease_unavailable"}));
  EXPECT_EQ(ask(*client, sealAuthorizationRight), (Answer{true, "sealed"}));
  EXPECT_EQ(ask(*client, sealAuthorizationRight), (Answer{false, "authorization_restore_failed"}));
  EXPECT_EQ(ask(*client, renewButtonConfiguration), (Answer{true, "renewed"}));
  EXPECT_EQ(ask(*client, releaseConfiguration), (Answer{true, "released"}));
  EXPECT_FALSE(journalActive());

  // A released session is closed: a new lease needs a new connection.
  EXPECT_EQ(ask(*client, prepareButtonConfiguration),
            (Answer{false, "configuration_enable_failed"}));
  EXPECT_EQ(ask(*client, sealAuthorizationRight), (Answer{false, "authorization_restore_failed"}));
  EXPECT_EQ(ask(*client, renewButtonConfiguration), (Answer{false, "lease_unavailable"}));
  EXPECT_EQ(ask(*listener.connect(kApplication), prepareButtonConfiguration),
            (Answer{true, "ready"}));
  EXPECT_EQ(listener.requirements().front(),
            "identifier \"com.fernwick.k4t4t\" and anchor apple generic and certificate "
            "leaf[subject.OU] = \"LUMAROTEAM\"");
}

TEST_F(HCIServiceSessionTest, SessionsShareOneLease) {
  auto owner = listener.connect(kApplication);
  auto other = listener.connect(kApplication);
  using enum AppleRemoteHCIRequest;
  ASSERT_EQ(ask(*owner, prepareButtonConfiguration), (Answer{true, "ready"}));
  EXPECT_EQ(ask(*other, prepareButtonConfiguration),
            (Answer{false, "configuration_enable_failed"}));
  EXPECT_EQ(ask(*other, prepareConfiguration), (Answer{false, "unsupported_capture_mode"}));
  EXPECT_EQ(ask(*other, sealAuthorizationRight), (Answer{false, "authorization_restore_failed"}));
  EXPECT_EQ(ask(*other, releaseConfiguration), (Answer{false, "configuration_restore_failed"}))
      << "another session holds the lease";
  EXPECT_TRUE(journalActive());
  EXPECT_EQ(ask(*owner, prepareConfiguration), (Answer{false, "unsupported_capture_mode"}));
  EXPECT_EQ(ask(*owner, sealAuthorizationRight), (Answer{true, "sealed"}));
}

TEST_F(HCIServiceSessionTest, AConnectionThatEndsGivesItsLeaseBack) {
  for (bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "invalidated");
    lines.clear();
    auto client = listener.connect(kApplication);
    ASSERT_EQ(ask(*client, AppleRemoteHCIRequest::prepareButtonConfiguration),
              (Answer{true, "ready"}));
    ASSERT_EQ(ask(*client, AppleRemoteHCIRequest::sealAuthorizationRight),
              (Answer{true, "sealed"}));
    interrupted ? client->interrupt() : client->invalidate();
    EXPECT_TRUE(logged("lease_released active_leases=0"));
    EXPECT_FALSE(journalActive());
  }
  // A connection that held nothing changes nothing when it ends.
  auto holder = listener.connect(kApplication);
  ASSERT_EQ(ask(*holder, AppleRemoteHCIRequest::prepareButtonConfiguration),
            (Answer{true, "ready"}));
  listener.connect(kApplication).reset();
  EXPECT_TRUE(journalActive());
}

TEST_F(HCIServiceSessionTest, RefusedPeersNeverReachASession) {
  const struct {
    const char* what;
    CodeSigningIdentity peer;
  } refused[] = {
      {"another identifier", {"com.fernwick.k4t4t.other", std::string(kTeam), true}},
      {"another team", {"com.fernwick.k4t4t", "OTHERTEAM0", true}},
      {"no team", {"com.fernwick.k4t4t", "", true}},
      {"not anchored at the vendor", {"com.fernwick.k4t4t", std::string(kTeam), false}},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    auto client = listener.connect(row.peer);
    EXPECT_TRUE(client->isInvalidated());
    EXPECT_EQ(ask(*client, AppleRemoteHCIRequest::prepareButtonConfiguration), std::nullopt);
  }
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(journalActive());
}

TEST_F(HCIServiceSessionTest, AnUnknownSelectorEndsTheConnection) {
  auto client = listener.connect(kApplication);
  ASSERT_EQ(ask(*client, AppleRemoteHCIRequest::prepareButtonConfiguration),
            (Answer{true, "ready"}));
  bool answered = false;
  client->send("eraseEverythingWithReply:", [&](bool, std::string) { answered = true; });
  EXPECT_FALSE(answered);
  EXPECT_TRUE(client->isInvalidated());
  EXPECT_FALSE(journalActive()) << "its lease went with it";
}

TEST(HCIClientTrustTest, ServesOnlyWhenSignedAsTheServiceWithAWellFormedTeam) {
  const struct {
    const char* what;
    std::optional<CodeSigningIdentity> own;
    std::optional<std::string> team;
  } cases[] = {
      {"signed as the service",
       CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "Ab3De6Gh9J"}, "Ab3De6Gh9J"},
      {"unsigned", std::nullopt, std::nullopt},
      {"another identifier", CodeSigningIdentity{"com.fernwick.k4t4t", "LUMAROTEAM"}, std::nullopt},
      {"team too short", CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "LUMARO"},
       std::nullopt},
      {"team too long", CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "LUMAROTEAM1"},
       std::nullopt},
      {"team with punctuation",
       CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "LUMARO-TEA"}, std::nullopt},
      {"team with a letter outside ASCII",
       CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "LUMAROTE\xc3\x89"}, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    platform::SimCodeSigning signing(row.own);
    HCIClientTrust trust(signing);
    EXPECT_EQ(trust.serviceTeam(), row.team);
    EXPECT_EQ(trust.requirement(),
              row.team ? std::optional(HCIClientTrust::requirementFor(*row.team)) : std::nullopt);
    EXPECT_EQ(signing.readCount(), 1) << "read once per process";
  }
}

class HCIServiceStartupTest : public HCIServiceSessionTest {};

TEST_F(HCIServiceStartupTest, RefusesToStartUnlessRootAndSignedAsItself) {
  platform::SimCodeSigning signed_(
      CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "LUMAROTEAM"});
  platform::SimCodeSigning unsigned_;
  HCIClientTrust good(signed_);
  HCIClientTrust bad(unsigned_);
  EXPECT_EQ(checkServiceStartup(0, good, log), HCIClientTrust::requirementFor("LUMAROTEAM"));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(checkServiceStartup(1000, good, log), std::nullopt);
  EXPECT_EQ(checkServiceStartup(0, bad, log), std::nullopt);
  EXPECT_EQ(lines, (std::vector<std::string>{"startup_failed reason=unsigned_or_not_root",
                                             "startup_failed reason=unsigned_or_not_root"}));
  EXPECT_EQ(startupEvent(), "startup version=3");
}

TEST_F(HCIServiceStartupTest, RestoresWhatAnEarlierRunLeftBehind) {
  ASSERT_TRUE(coordinator.acquire(Uuid()));
  lines.clear();
  EXPECT_TRUE(restoreLeftoverConfiguration(*store, log));
  EXPECT_FALSE(journalActive());
  EXPECT_TRUE(lines.empty());

  ASSERT_TRUE(writeFileAtomically(store->stateURL(), Bytes{'x'}, 0600).has_value());
  EXPECT_FALSE(restoreLeftoverConfiguration(*store, log));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"startup_failed reason=configuration_restore_failed"}));
}

TEST_F(HCIServiceStartupTest, RestoreCommandReportsWhetherTheSystemIsBack) {
  const std::vector<std::string> arguments{"--verbose", "--restore", "extra"};
  EXPECT_TRUE(isRestoreCommand(arguments));
  EXPECT_FALSE(isRestoreCommand(std::vector<std::string>{"restore", "--restore=1"}));

  EXPECT_EQ(runRestoreCommand(*store, log), 0) << "no journal";
  ASSERT_TRUE(coordinator.acquire(Uuid()));
  rights.placeRight(std::string(HCIConfigurationStore::packetLoggerRightName),
                    {{"class", "rule"}, {"identifier", "org.example.sniffer"}});
  EXPECT_EQ(runRestoreCommand(*store, log), 1) << "another application changed the right";
  EXPECT_TRUE(journalActive());
  EXPECT_EQ(lines, (std::vector<std::string>{"restore_command result=completed",
                                             "lease_acquired active_leases=1",
                                             "restore_command result=failed"}));
}

}  // namespace
}  // namespace lumaro::hci
