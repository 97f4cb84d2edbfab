#pragma once

// The phone server's invitation: where a phone finds the listener and the token it presents.
// A plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace lumaro_mac_remote_core {

struct PhoneRemoteInvitation {
  std::string listenerID;
  std::string invitationID;
  std::string token;
  std::vector<std::string> hosts;  // in the listener's order
  std::uint16_t port = 0;
  lumaro::Date expiresAt;

  // The address a phone opens; always absent, as no listener exists to reach.
  std::optional<std::string> url() const;

  friend bool operator==(const PhoneRemoteInvitation&, const PhoneRemoteInvitation&) = default;
};

}  // namespace lumaro_mac_remote_core
