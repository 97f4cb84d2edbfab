// The judgement of the trace right's rule and the shape that names a weak one.

#include "AppleRemotePacketLogger/PacketLoggerAuthorizationRulePolicy.h"

#include <gtest/gtest.h>

#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"

namespace lumaro::packetlogger {
namespace {

using platform::PropertyListDictionary;

PropertyListDictionary strongRule() {
  return {{"class", "user"},
          {"group", "admin"},
          {"authenticate-user", true},
          {"shared", false},
          {"timeout", 0}};
}

PropertyListDictionary strongRuleWith(std::string key, platform::PropertyList value) {
  PropertyListDictionary rule = strongRule();
  rule.insert_or_assign(std::move(key), std::move(value));
  return rule;
}

PropertyListDictionary strongRuleWithout(std::string_view key) {
  PropertyListDictionary rule = strongRule();
  rule.erase(rule.find(key));
  return rule;
}

TEST(PacketLoggerAuthorizationRulePolicyTest, JudgesRulesAndNamesTheirShape) {
  struct Case {
    const char* name;
    PropertyListDictionary rule;
    bool strong;
    const char* shape;
  };
  const Case cases[] = {
      {"strong", strongRule(), true, "user1_admin1_auth1_shared0_timeout0_owner-1_rule0"},
      {"strong, not the session owner", strongRuleWith("session-owner", false), true,
       "user1_admin1_auth1_shared0_timeout0_owner0_rule0"},
      {"strong with other keys", strongRuleWith("identifier", "com.fernwick.k4t4t"), true,
       "user1_admin1_auth1_shared0_timeout0_owner-1_rule0"},
      {"session owner", strongRuleWith("session-owner", true), false,
       "user1_admin1_auth1_shared0_timeout0_owner1_rule0"},
      {"session owner of another type", strongRuleWith("session-owner", "no"), false,
       "user1_admin1_auth1_shared0_timeout0_owner-1_rule0"},
      {"a timeout", strongRuleWith("timeout", 300), false,
       "user1_admin1_auth1_shared0_timeout300_owner-1_rule0"},
      {"a negative timeout", strongRuleWith("timeout", -5), false,
       "user1_admin1_auth1_shared0_timeout-5_owner-1_rule0"},
      {"timeout as text", strongRuleWith("timeout", "0"), false,
       "user1_admin1_auth1_shared0_timeout-1_owner-1_rule0"},
      {"shared", strongRuleWith("shared", true), false,
       "user1_admin1_auth1_shared1_timeout0_owner-1_rule0"},
      {"no authentication", strongRuleWithout("authenticate-user"), false,
       "user1_admin1_auth-1_shared0_timeout0_owner-1_rule0"},
      {"another group", strongRuleWith("group", "staff"), false,
       "user1_admin0_auth1_shared0_timeout0_owner-1_rule0"},
      {"a delegated rule", strongRuleWith("rule", "root-or-entitled-admin"), false,
       "user1_admin1_auth1_shared0_timeout0_owner-1_rule1"},
      {"allow everyone",
       {{"class", "allow"}},
       false,
       "user0_admin0_auth-1_shared-1_timeout-1_owner-1_rule0"},
      {"empty", {}, false, "user0_admin0_auth-1_shared-1_timeout-1_owner-1_rule0"},
  };
  for (const Case& rule : cases) {
    SCOPED_TRACE(rule.name);
    EXPECT_EQ(PacketLoggerAuthorizationRulePolicy::isStrongEnough(rule.rule), rule.strong);
    EXPECT_EQ(PacketLoggerAuthorizationRulePolicy::shape(rule.rule), rule.shape);
  }
}

TEST(PacketLoggerAuthorizationRulePolicyTest, AcceptsTheStreamOnlyAfterAPreparedGrantWasSent) {
  EXPECT_TRUE(PacketLoggerAuthorizationRulePolicy::mayAcceptStream(false, false, false));
  EXPECT_TRUE(PacketLoggerAuthorizationRulePolicy::mayAcceptStream(true, true, true));
  EXPECT_FALSE(PacketLoggerAuthorizationRulePolicy::mayAcceptStream(true, true, false));
  EXPECT_FALSE(PacketLoggerAuthorizationRulePolicy::mayAcceptStream(true, false, true));
}

TEST(PacketLoggerAuthorizationRulePolicyTest, FailureCodesCarryTheirStatusAndDetails) {
  using Failure = AppleRemotePacketLoggerClient::Failure;
  using Kind = Failure::Kind;
  EXPECT_EQ(Failure::withStatus(Kind::authorizationDenied, -60006).diagnosticCode(),
            "authorization_denied_-60006");
  EXPECT_EQ(Failure::withStatus(Kind::authorizationRuleRegistration, 7).diagnosticCode(),
            "authorization_rule_registration_7");
  EXPECT_EQ(Failure::malformedMessage(2, true, false).diagnosticCode(),
            "malformed_message_count_2_requires_true_packet_false");
  EXPECT_EQ(Failure::of(Kind::authorizationRuleTooWeak).diagnosticCode(),
            "authorization_rule_too_weak");
}

}  // namespace
}  // namespace lumaro::packetlogger
