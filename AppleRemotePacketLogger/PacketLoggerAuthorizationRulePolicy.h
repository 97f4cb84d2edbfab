#pragma once

// The pure rules for the trace right's rule: when the stream may be accepted, whether an
// existing rule is strong enough, and the compact shape of one that is not. Any thread.

#include <string>

#include "Platform/defaults/PropertyList.h"

namespace lumaro::packetlogger {

struct PacketLoggerAuthorizationRulePolicy {
  // True when no prepared rule is required, or when a grant exists and was handed over.
  static bool mayAcceptStream(bool requiresPreparedRule, bool hasGrant, bool submitted);
  // An administrator's authentication each time, not shared, with no delegated rule and not
  // satisfied by merely owning the session.
  static bool isStrongEnough(const platform::PropertyListDictionary& rule);
  // "user1_admin1_auth1_shared0_timeout0_owner-1_rule0" and the like.
  static std::string shape(const platform::PropertyListDictionary& rule);
};

}  // namespace lumaro::packetlogger
