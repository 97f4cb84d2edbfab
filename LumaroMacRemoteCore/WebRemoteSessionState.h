#pragma once

// The web remote's session as the application sees it, and what the relay client would need to
// open one. Addresses are text. Plain values; any thread.

#include <optional>
#include <string>
#include <variant>

#include "Foundation/Time.h"

namespace lumaro_mac_remote_core {

struct WebRemoteSessionState {
  struct WaitingForPhone {
    std::string joinURL;
    std::string pairingCode;
    std::optional<lumaro::Date> expiresAt;
    friend bool operator==(const WaitingForPhone&, const WaitingForPhone&) = default;
  };
  struct AwaitingApproval {
    std::string joinURL;
    std::string pairingCode;
    std::string deviceName;
    friend bool operator==(const AwaitingApproval&, const AwaitingApproval&) = default;
  };
  struct Connected {
    std::string deviceName;
    friend bool operator==(const Connected&, const Connected&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Disabled {
    friend bool operator==(const Disabled&, const Disabled&) = default;
  };
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  struct Connecting {
    friend bool operator==(const Connecting&, const Connecting&) = default;
  };

  std::variant<WaitingForPhone, AwaitingApproval, Connected, Failed, Disabled, Unavailable,
               Connecting>
      value = Disabled{};

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  // Whether the web remote is switched on, whatever its progress.
  bool isEnabled() const;

  // The same case with equal associated values.
  friend bool operator==(const WebRemoteSessionState&, const WebRemoteSessionState&) = default;
};

// What the relay client needs to open one web session.
struct WebRemoteSessionAuthorization {
  struct CloudflareV1 {
    std::string webSocketURL;
    std::string sessionID;
    std::string creatorToken;
    std::string joinURL;
    std::string pairingCode;
    std::optional<lumaro::Date> expiresAt;
    friend bool operator==(const CloudflareV1&, const CloudflareV1&) = default;
  };

  std::variant<CloudflareV1> value;

  friend bool operator==(const WebRemoteSessionAuthorization&,
                         const WebRemoteSessionAuthorization&) = default;
};

}  // namespace lumaro_mac_remote_core
