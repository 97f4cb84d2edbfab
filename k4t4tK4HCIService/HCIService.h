#pragma once

// The helper's listener delegate: every new connection is given the client requirement, a
// session of its own over the shared coordinator, and a close route that gives back the
// session's lease when the connection ends. Any thread (the listener's).

#include <string>

#include "Platform/xpc/ServiceConnection.h"

namespace lumaro::platform {
class RandomSource;
}

namespace lumaro::hci {

class HCIServiceCoordinator;

class HCIService final : public platform::ServiceListenerDelegate {
 public:
  // The coordinator and the random source (any thread) outlive the service.
  HCIService(HCIServiceCoordinator& coordinator, std::string requirement,
             platform::RandomSource& random)
      : coordinator_(coordinator), requirement_(std::move(requirement)), random_(random) {}

  bool shouldAcceptNewConnection(platform::ServiceConnection& connection) override;

  const std::string& requirement() const { return requirement_; }

 private:
  HCIServiceCoordinator& coordinator_;
  const std::string requirement_;
  platform::RandomSource& random_;
};

}  // namespace lumaro::hci
