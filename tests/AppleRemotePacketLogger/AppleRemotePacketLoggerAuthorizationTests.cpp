// The trace client's authorization: the prepared right, the judgement of its rule, the dialog,
// the seal and the hand-over, against the simulated rights database on virtual time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/AppleRemotePacketLogger/PacketLoggerClientHarness.h"

namespace lumaro::packetlogger::test {
namespace {

using platform::PropertyListDictionary;
using platform::SimPacketLoggerService;
using ::testing::ElementsAre;

const std::string kRightName(platform::kPacketLoggerRightName);

// Starts the harness's client and requests authorization; returns the events after
// "requiresAuthorization".
std::vector<std::string> requestAuthorization(PacketLoggerClientHarness& harness) {
  harness.client->start();
  harness.settle();
  harness.client->requestAuthorization();
  harness.settle();
  return {harness.events.begin() + 2, harness.events.end()};
}

TEST(AppleRemotePacketLoggerAuthorizationTest, FailsOnRulesThatAreMissingWeakOrForeign) {
  PropertyListDictionary sessionOwner = helperPreparedRule();
  sessionOwner.insert_or_assign("session-owner", true);
  PropertyListDictionary foreign = helperPreparedRule();
  foreign.insert_or_assign("identifier", "com.example.other");
  struct Case {
    const char* name;
    std::optional<PropertyListDictionary> rule;
    const char* failure;
  };
  const Case cases[] = {
      {"no right", std::nullopt, "authorization_rule_lookup_-60005"},
      {"allow everyone", PropertyListDictionary{{"class", "allow"}},
       "authorization_rule_shape_user0_admin0_auth-1_shared-1_timeout-1_owner-1_rule0"},
      {"session owner", sessionOwner,
       "authorization_rule_shape_user1_admin1_auth1_shared0_timeout0_owner1_rule0"},
      {"another program's", foreign, "authorization_rule_owned_by_another_client"},
  };
  for (bool prepared : {true, false}) {
    for (const Case& rule : cases) {
      SCOPED_TRACE(std::string(rule.name) + (prepared ? " prepared" : " not prepared"));
      PacketLoggerClientHarness harness;
      harness.rights.eraseRight(kRightName);
      if (rule.rule) {
        harness.rights.placeRight(kRightName, *rule.rule);
      }
      harness.make({.requiresPreparedAuthorizationRule = prepared});
      EXPECT_THAT(requestAuthorization(harness),
                  ElementsAre("authorizing", std::string("failed ") + rule.failure));
      EXPECT_THAT(harness.progress, ElementsAre("requesting"));
      // Nothing was created in the database, and the reference is gone.
      EXPECT_EQ(harness.rights.right(kRightName), rule.rule);
      EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
      EXPECT_TRUE(harness.service.lastConnectionCancelled());
    }
  }
}

TEST(AppleRemotePacketLoggerAuthorizationTest, AcceptsTheHelpersRuleUnderEitherOwner) {
  for (const char* owner : {kApplicationIdentifier, "com.fernwick.k4t4t.K4HCIService"}) {
    SCOPED_TRACE(owner);
    PacketLoggerClientHarness harness;
    PropertyListDictionary rule = helperPreparedRule();
    rule.insert_or_assign("identifier", owner);
    harness.rights.placeRight(kRightName, rule);
    harness.make();
    EXPECT_THAT(requestAuthorization(harness), ElementsAre("authorizing", "authorized"));
    // Interaction allowed and extend rights, without pre-authorization; then the service's own
    // check of the handed-over form, without either.
    EXPECT_THAT(harness.rights.copyFlags(), ElementsAre(3u, 0u));
  }
  // Without a prepared rule the right is also pre-authorized.
  PacketLoggerClientHarness unprepared;
  unprepared.make({.requiresPreparedAuthorizationRule = false});
  EXPECT_THAT(requestAuthorization(unprepared), ElementsAre("authorizing", "authorized"));
  EXPECT_THAT(unprepared.rights.copyFlags(), ElementsAre(19u, 0u));

  PacketLoggerClientHarness unnamed;
  unnamed.make(kApplicationSettings, 501, std::nullopt);
  EXPECT_THAT(requestAuthorization(unnamed),
              ElementsAre("authorizing", "failed authorization_rule_owned_by_another_client"));
}

TEST(AppleRemotePacketLoggerAuthorizationTest, AsRootAsksNothingOfTheDatabase) {
  PacketLoggerClientHarness harness;
  harness.make(kApplicationSettings, 0);
  EXPECT_THAT(requestAuthorization(harness),
              ElementsAre("authorizing", "failed authorization_requires_user_session"));
  EXPECT_EQ(harness.rights.callCount(), 0);
}

TEST(AppleRemotePacketLoggerAuthorizationTest, FailsWhenTheRightIsNotObtained) {
  struct Case {
    const char* name;
    std::function<void(platform::SimAuthorizationRights&)> script;
    const char* failure;
  };
  const Case cases[] = {
      {"dialog cancelled",
       [](auto& rights) { rights.answerDialogs(platform::AuthorizationDialogAnswer::cancel); },
       "authorization_denied_-60006"},
      {"dialog refused",
       [](auto& rights) { rights.answerDialogs(platform::AuthorizationDialogAnswer::refuse); },
       "authorization_denied_-60005"},
      {"creation fails",
       [](auto& rights) { rights.failNextCreate(platform::kAuthorizationInternal); },
       "authorization_create_-60008"},
      {"lookup fails",
       [](auto& rights) { rights.failNextLookup(platform::kAuthorizationInternal); },
       "authorization_rule_lookup_-60008"},
      {"right returned unable to pre-authorize",
       [](auto& rights) {
         rights.returnNextAuthorizedRights(std::vector<platform::AuthorizationItem>{
             {kRightName, platform::kAuthorizationFlagCanNotPreAuthorize}});
       },
       "authorization_right_not_granted"},
      {"another right returned",
       [](auto& rights) {
         rights.returnNextAuthorizedRights(
             std::vector<platform::AuthorizationItem>{{"com.example.right", 0}});
       },
       "authorization_right_not_granted"},
      {"no rights returned", [](auto& rights) { rights.returnNextAuthorizedRights(std::nullopt); },
       "authorization_right_not_granted"},
      {"external form refused",
       [](auto& rights) { rights.failNextExternalForm(platform::kAuthorizationInternal); },
       "authorization_external_form_-60008"},
  };
  for (const Case& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    PacketLoggerClientHarness harness;
    refusal.script(harness.rights);
    harness.make();
    EXPECT_THAT(requestAuthorization(harness),
                ElementsAre("authorizing", std::string("failed ") + refusal.failure));
    EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
  }
}

TEST(AppleRemotePacketLoggerAuthorizationTest, ARefusedSealEndsTheStream) {
  for (bool sealsAfterAcceptance : {true, false}) {
    SCOPED_TRACE(sealsAfterAcceptance);
    PacketLoggerClientHarness harness;
    harness.sealAnswer = false;
    harness.make({.sealsAfterServerAcceptance = sealsAfterAcceptance});
    EXPECT_THAT(requestAuthorization(harness),
                ElementsAre("authorizing", "failed authorization_rule_seal_failed"));
    EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
  }
}

TEST(AppleRemotePacketLoggerAuthorizationTest, SealsBeforeTheHandOverWhenAskedTo) {
  PacketLoggerClientHarness harness;
  harness.make({.sealsAfterServerAcceptance = false});
  EXPECT_THAT(requestAuthorization(harness), ElementsAre("authorizing", "authorized"));
  EXPECT_THAT(harness.progress, ElementsAre("requesting", "granted", "sealed", "submitted"));
  EXPECT_EQ(harness.sealRequests, 1);
}

TEST(AppleRemotePacketLoggerAuthorizationTest, RequestsOnlyWhileWaitingForAuthorization) {
  PacketLoggerClientHarness harness;
  harness.service.setGreeting(SimPacketLoggerService::Greeting::silent);
  harness.make();
  harness.client->start();
  harness.client->requestAuthorization();
  harness.settle();
  EXPECT_THAT(harness.events, ElementsAre("connecting"));
  EXPECT_EQ(harness.rights.callCount(), 0);
}

TEST(AppleRemotePacketLoggerAuthorizationTest, TimesOutWhenTheServiceDoesNotAcceptTheHandOver) {
  PacketLoggerClientHarness harness;
  harness.service.setAcceptance(SimPacketLoggerService::Acceptance::silent);
  harness.make();
  harness.client->start();
  harness.settle();
  harness.client->requestAuthorization();
  harness.settle();
  harness.advance(std::chrono::seconds(15) - std::chrono::milliseconds(1));
  EXPECT_EQ(harness.events.back(), "authorizing");
  harness.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(harness.events.back(), "failed authorization_handoff_timed_out");
  EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
}

TEST(AppleRemotePacketLoggerAuthorizationTest, TimesOutBehindAStalledDialogAndFreesTheLateGrant) {
  PacketLoggerClientHarness harness;
  harness.make();
  harness.client->start();
  harness.settle();
  harness.client->requestAuthorization();
  harness.advanceWithDialogOpen(std::chrono::seconds(120) - std::chrono::milliseconds(1));
  EXPECT_EQ(harness.events.back(), "authorizing");
  harness.advanceWithDialogOpen(std::chrono::milliseconds(1));
  EXPECT_EQ(harness.events.back(), "failed authorization_timed_out");

  // The dialog closes with a grant the client no longer wants.
  harness.settle();
  EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
  EXPECT_EQ(harness.events.back(), "failed authorization_timed_out");
  EXPECT_THAT(harness.progress, ElementsAre("requesting"));
}

TEST(AppleRemotePacketLoggerAuthorizationTest, FreesAGrantThatArrivesAfterStop) {
  PacketLoggerClientHarness harness;
  harness.make();
  harness.client->start();
  harness.settle();
  harness.client->requestAuthorization();
  harness.client->stop();
  VirtualWorkQueue::settle(harness.main, {&harness.stateQueue});
  harness.settle();
  EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
  EXPECT_THAT(harness.events,
              ElementsAre("connecting", "requiresAuthorization", "authorizing", "stopped"));
  EXPECT_THAT(harness.progress, ElementsAre("requesting"));
  EXPECT_EQ(harness.service.acceptedAuthorizations(), 0);
}

TEST(AppleRemotePacketLoggerAuthorizationTest, StopFreesTheAuthorizationButKeepsThePreparedRule) {
  PacketLoggerClientHarness harness;
  harness.makeStreaming();
  EXPECT_EQ(harness.rights.liveReferenceCount(), 1u);
  harness.client->stop();
  harness.settle();
  EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
  EXPECT_EQ(harness.rights.right(kRightName), helperPreparedRule());
  EXPECT_THAT(harness.events, ElementsAre("stopped"));
}

}  // namespace
}  // namespace lumaro::packetlogger::test
