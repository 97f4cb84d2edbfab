#include "AppleRemotePacketLogger/PacketLoggerAuthorizationRulePolicy.h"

namespace lumaro::packetlogger {

namespace {

using platform::PropertyList;
using platform::PropertyListDictionary;

const PropertyList* ruleValue(const PropertyListDictionary& rule, std::string_view key) {
  auto found = rule.find(key);
  return found == rule.end() ? nullptr : &found->second;
}

bool ruleTextIs(const PropertyListDictionary& rule, std::string_view key, std::string_view text) {
  const PropertyList* value = ruleValue(rule, key);
  const std::string* held = value ? std::get_if<std::string>(&value->value()) : nullptr;
  return held && *held == text;
}

std::optional<bool> ruleFlag(const PropertyListDictionary& rule, std::string_view key) {
  const PropertyList* value = ruleValue(rule, key);
  const bool* held = value ? std::get_if<bool>(&value->value()) : nullptr;
  return held ? std::optional<bool>(*held) : std::nullopt;
}

std::optional<std::int64_t> ruleNumber(const PropertyListDictionary& rule, std::string_view key) {
  const PropertyList* value = ruleValue(rule, key);
  return value && value->isNumber() ? std::optional(value->asInteger()) : std::nullopt;
}

int flagDigit(std::optional<bool> flag) {
  return flag ? (*flag ? 1 : 0) : -1;
}

}  // namespace

bool PacketLoggerAuthorizationRulePolicy::mayAcceptStream(bool requiresPreparedRule, bool hasGrant,
                                                          bool submitted) {
  return !requiresPreparedRule || (hasGrant && submitted);
}

bool PacketLoggerAuthorizationRulePolicy::isStrongEnough(const PropertyListDictionary& rule) {
  if (!ruleTextIs(rule, "class", "user") || !ruleTextIs(rule, "group", "admin") ||
      ruleFlag(rule, "authenticate-user") != true || ruleFlag(rule, "shared") != false ||
      ruleNumber(rule, "timeout") != 0 || rule.contains("rule")) {
    return false;
  }
  return !rule.contains("session-owner") || ruleFlag(rule, "session-owner") == false;
}

std::string PacketLoggerAuthorizationRulePolicy::shape(const PropertyListDictionary& rule) {
  return "user" + std::to_string(ruleTextIs(rule, "class", "user") ? 1 : 0) + "_admin" +
         std::to_string(ruleTextIs(rule, "group", "admin") ? 1 : 0) + "_auth" +
         std::to_string(flagDigit(ruleFlag(rule, "authenticate-user"))) + "_shared" +
         std::to_string(flagDigit(ruleFlag(rule, "shared"))) + "_timeout" +
         std::to_string(ruleNumber(rule, "timeout").value_or(-1)) + "_owner" +
         std::to_string(flagDigit(ruleFlag(rule, "session-owner"))) + "_rule" +
         std::to_string(rule.contains("rule") ? 1 : 0);
}

}  // namespace lumaro::packetlogger
