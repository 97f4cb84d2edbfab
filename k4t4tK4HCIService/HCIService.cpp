#include "k4t4tK4HCIService/HCIService.h"

#include <memory>

#include "Platform/crypto/RandomSource.h"
#include "k4t4tK4HCIService/HCIRequestHandler.h"

namespace lumaro::hci {

bool HCIService::shouldAcceptNewConnection(platform::ServiceConnection& connection) {
  connection.setCodeSigningRequirement(requirement_);
  // Shared by the connection's request and close handlers, which run on its thread and may
  // outlast this call and each other.
  auto handler = std::make_shared<HCIRequestHandler>(coordinator_, platform::randomUuid(random_));
  connection.setExportedObject([handler](std::string_view selector, platform::ServiceReply reply) {
    return dispatchHCIRequest(*handler, selector, std::move(reply));
  });
  auto closed = [handler] { handler->connectionClosed(); };
  connection.setInvalidationHandler(closed);
  connection.setInterruptionHandler(closed);
  connection.resume();
  return true;
}

}  // namespace lumaro::hci
