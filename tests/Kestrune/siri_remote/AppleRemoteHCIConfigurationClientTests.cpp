#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Signal.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/xpc/sim/SimServiceConnector.h"

namespace kestrune {
namespace {

using Client = AppleRemoteHCIConfigurationClient;
using std::chrono::seconds;

constexpr std::string_view kPrepare = "prepareButtonConfigurationWithReply:";
constexpr std::string_view kSeal = "sealAuthorizationRightWithReply:";
constexpr std::string_view kRenew = "renewButtonConfigurationWithReply:";
constexpr std::string_view kRelease = "releaseConfigurationWithReply:";

lumaro::platform::CodeSigningIdentity application(std::string team = "AB12CD34EF") {
  return {.identifier = "com.fernwick.k4t4t", .team = std::move(team)};
}

class HCIConfigurationClientTest : public ::testing::Test {
 protected:
  ~HCIConfigurationClientTest() override {
    client.reset();
    // Lets every outstanding request time out, so no answer stays held by a connection.
    advance(seconds(60));
  }

  void advance(lumaro::Duration by) { lumaro::VirtualWorkQueue::advanceAll(main, {&utility}, by); }

  std::shared_ptr<lumaro::platform::SimServiceClientConnection> helper() {
    return connector.lastConnection();
  }

  // Prepares and returns the result the completion saw, if any yet.
  std::optional<Client::Result>& prepare(bool buttonsOnly = true) {
    prepared.reset();
    client->prepare(buttonsOnly, [this](Client::Result result) { prepared = std::move(result); });
    return prepared;
  }

  // Prepares and seals against a helper that answers both.
  void prepareAndSeal() {
    prepare();
    ASSERT_TRUE(helper()->answer(kPrepare, true, "ready"));
    client->sealAuthorizationRight([this](bool ok) { sealed = ok; });
    ASSERT_TRUE(helper()->answer(kSeal, true, "sealed"));
    ASSERT_EQ(sealed, true);
  }

  lumaro::VirtualClock clock{lumaro::Date{0}};
  lumaro::VirtualMainQueue main{clock};
  lumaro::VirtualWorkQueue utility{clock};
  lumaro::platform::SimServiceConnector connector;
  lumaro::platform::SimCodeSigning signing{application()};
  lumaro::ScopedLogCapture log;
  std::unique_ptr<Client> client = std::make_unique<Client>(connector, signing, utility, main);
  int leaseLost = 0;
  lumaro::Subscription leaseLosses;
  std::optional<Client::Result> prepared;
  std::optional<bool> sealed;

  void SetUp() override {
    leaseLosses = client->onLeaseLost().connect([this] { ++leaseLost; });
  }
};

TEST(HCIHelperRequirementTest, IsBuiltOnlyFromTheExpectedClientWithAWellFormedTeam) {
  struct Case {
    std::optional<lumaro::platform::CodeSigningIdentity> own;
    bool built;
  };
  const Case cases[] = {
      {application(), true},
      {application("0123456789"), true},
      {std::nullopt, false},
      {lumaro::platform::CodeSigningIdentity{.identifier = "com.fernwick.other",
                                             .team = "AB12CD34EF"},
       false},
      {application(""), false},
      {application("AB12CD34E"), false},
      {application("AB12CD34EFG"), false},
      {application("AB12CD34E-"), false},
      {application("AB12CD34E\xc3"), false},
      {application("AB12CD 4EF"), false},
  };
  for (const auto& c : cases) {
    lumaro::platform::SimCodeSigning signing(c.own);
    auto requirement = Client::helperRequirement(signing);
    EXPECT_EQ(requirement.has_value(), c.built) << (c.own ? c.own->team : "<none>");
  }
  lumaro::platform::SimCodeSigning signing(application());
  EXPECT_EQ(Client::helperRequirement(signing),
            "identifier \"com.fernwick.k4t4t.K4HCIService\" and anchor apple generic and "
            "certificate leaf[subject.OU] = \"AB12CD34EF\"");
}

TEST_F(HCIConfigurationClientTest, RefusesAnythingButASignedButtonConfigurationWithoutConnecting) {
  EXPECT_EQ(prepare(false), Client::Result::failed("signed_button_helper_required"));

  lumaro::platform::SimCodeSigning nineCharacterTeam(application("AB12CD34E"));
  Client unsigned_(connector, nineCharacterTeam, utility, main);
  std::optional<Client::Result> result;
  unsigned_.prepare(true, [&](Client::Result r) { result = std::move(r); });
  EXPECT_EQ(result, Client::Result::failed("signed_button_helper_required"));

  EXPECT_EQ(connector.connectionCount(), 0u);
}

TEST_F(HCIConfigurationClientTest, PreparesOverAResumedConnectionThatRequiresTheTeam) {
  auto& result = prepare();
  ASSERT_EQ(connector.connectionCount(), 1u);
  EXPECT_EQ(helper()->serviceName(), "com.fernwick.k4t4t.K4HCIService");
  EXPECT_EQ(helper()->requirement(),
            "identifier \"com.fernwick.k4t4t.K4HCIService\" and anchor apple generic and "
            "certificate leaf[subject.OU] = \"AB12CD34EF\"");
  EXPECT_TRUE(helper()->resumed());
  EXPECT_EQ(helper()->sentSelectors(), std::vector<std::string>{std::string(kPrepare)});
  EXPECT_FALSE(result);

  helper()->answer(kPrepare, true, "ready");
  EXPECT_EQ(result, Client::Result::ready());
}

TEST_F(HCIConfigurationClientTest, PassesTheHelpersFailureDetailOn) {
  auto& result = prepare();
  helper()->answer(kPrepare, false, "configuration_enable_failed");
  EXPECT_EQ(result, Client::Result::failed("configuration_enable_failed"));
}

TEST_F(HCIConfigurationClientTest, ASecondPrepareLeavesTheFirstConnectionAlone) {
  prepare();
  auto first = helper();
  std::optional<Client::Result> second;
  client->prepare(true, [&](Client::Result r) { second = std::move(r); });
  EXPECT_EQ(second, Client::Result::failed("configuration_in_progress"));
  EXPECT_EQ(connector.connectionCount(), 1u);
  EXPECT_FALSE(first->invalidated());

  first->answer(kPrepare, true, "ready");
  EXPECT_EQ(prepared, Client::Result::ready());
}

TEST_F(HCIConfigurationClientTest, TimesOutAfterEightSecondsAndIgnoresALaterReply) {
  auto& result = prepare();
  advance(seconds(8) - std::chrono::milliseconds(1));
  EXPECT_FALSE(result);
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(result, Client::Result::failed("hci_helper_timed_out"));

  helper()->answer(kPrepare, true, "ready");
  EXPECT_EQ(result, Client::Result::failed("hci_helper_timed_out"));
}

TEST_F(HCIConfigurationClientTest, ALostConnectionWhilePreparingCompletesOnceAndLosesTheLease) {
  int completions = 0;
  client->prepare(true, [&](Client::Result r) {
    ++completions;
    prepared = std::move(r);
  });
  helper()->end();
  EXPECT_EQ(prepared, Client::Result::failed("hci_helper_unreachable"));
  EXPECT_EQ(leaseLost, 0) << "the owner learns it on the main queue";
  advance(seconds(10));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(leaseLost, 1);

  // The client is idle again and may prepare anew.
  prepare();
  EXPECT_EQ(connector.connectionCount(), 2u);
}

TEST_F(HCIConfigurationClientTest, SealWithoutAConnectionFailsAtOnceAndSchedulesNothing) {
  client->sealAuthorizationRight([this](bool ok) { sealed = ok; });
  EXPECT_EQ(sealed, false);
  EXPECT_EQ(utility.pendingCount(), 0u);
}

TEST_F(HCIConfigurationClientTest, RenewsTwelveSecondsAfterEachSuccessfulAnswer) {
  prepareAndSeal();
  advance(seconds(12) - std::chrono::milliseconds(1));
  EXPECT_FALSE(helper()->answer(kRenew, true, "renewed"));
  advance(std::chrono::milliseconds(1));
  advance(seconds(3));
  ASSERT_TRUE(helper()->answer(kRenew, true, "renewed"));  // answered at 15 s
  advance(seconds(12) - std::chrono::milliseconds(1));
  EXPECT_FALSE(helper()->answer(kRenew, true, "renewed"));
  advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(helper()->answer(kRenew, true, "renewed"));
  EXPECT_EQ(leaseLost, 0);
}

TEST_F(HCIConfigurationClientTest, TheFirstFailedRenewalLosesTheLeaseOnceAndEndsTheChain) {
  struct Case {
    const char* name;
    void (*fail)(lumaro::platform::SimServiceClientConnection&);
  };
  const Case cases[] = {
      {"refused", [](auto& helper) { helper.answer(kRenew, false, "lease_unavailable"); }},
      {"silent", [](auto&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    leaseLost = 0;
    prepareAndSeal();
    auto connection = helper();
    advance(seconds(12));
    c.fail(*connection);
    advance(seconds(60));
    EXPECT_EQ(leaseLost, 1);
    EXPECT_TRUE(connection->invalidated());
    auto sent = connection->sentSelectors();
    EXPECT_EQ(std::ranges::count(sent, std::string(kRenew)), 1);
    EXPECT_TRUE(log.linesStartingWith("K4T4T HCI HELPER").empty());
  }
}

TEST_F(HCIConfigurationClientTest, AnInterruptedConnectionLosesTheLeaseOnce) {
  prepareAndSeal();
  helper()->end(/*interrupted=*/true);
  advance(seconds(60));
  EXPECT_EQ(leaseLost, 1);
}

TEST_F(HCIConfigurationClientTest, StopReleasesAndLogsWithoutLosingTheLease) {
  struct Case {
    const char* name;
    void (*answer)(lumaro::platform::SimServiceClientConnection&);
    const char* line;
  };
  const Case cases[] = {
      {"released", [](auto& h) { h.answer(kRelease, true, "released"); },
       "K4T4T HCI HELPER phase=released restored=true"},
      {"refused", [](auto& h) { h.answer(kRelease, false, "configuration_restore_failed"); },
       "K4T4T HCI HELPER phase=released restored=false"},
      {"timed out", [](auto&) {}, "K4T4T HCI HELPER phase=released restored=false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    prepareAndSeal();
    auto connection = helper();
    client->stop();
    c.answer(*connection);
    advance(seconds(60));  // also runs the renewal already scheduled, which finds nothing
    EXPECT_EQ(log.linesStartingWith("K4T4T HCI HELPER"), std::vector<std::string>{c.line});
    EXPECT_TRUE(connection->invalidated());
    EXPECT_EQ(std::ranges::count(connection->sentSelectors(), std::string(kRenew)), 0);
    EXPECT_EQ(leaseLost, 0);
  }
}

TEST_F(HCIConfigurationClientTest, StopOnAnIdleClientDoesNothing) {
  client->stop();
  advance(seconds(60));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(connector.connectionCount(), 0u);
}

TEST_F(HCIConfigurationClientTest, ALeaseLostAfterTheClientIsGoneReachesNobody) {
  prepareAndSeal();
  auto connection = helper();
  connection->end();
  client.reset();
  advance(seconds(60));
  EXPECT_EQ(leaseLost, 0);
}

}  // namespace
}  // namespace kestrune
