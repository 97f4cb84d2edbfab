#pragma once

// One client connection's session: turns the protocol's requests into calls of the shared
// lease coordinator under the session's identifier and answers with the fixed reply tokens.
// A release request or the connection's end closes it for good. Any thread: its lock
// serialises the session's requests against its close (taken before the coordinator's), and
// replies are sent after both locks are released.

#include <mutex>
#include <string_view>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Foundation/Uuid.h"

namespace lumaro::hci {

class HCIServiceCoordinator;

class HCIRequestHandler final : public AppleRemoteHCIServiceProtocol {
 public:
  // The coordinator outlives the handler.
  HCIRequestHandler(HCIServiceCoordinator& coordinator, Uuid sessionID)
      : coordinator_(coordinator), sessionID_(sessionID) {}
  HCIRequestHandler(const HCIRequestHandler&) = delete;
  HCIRequestHandler& operator=(const HCIRequestHandler&) = delete;

  void prepareButtonConfiguration(AppleRemoteHCIReply reply) override;
  void prepareConfiguration(AppleRemoteHCIReply reply) override;
  void sealAuthorizationRight(AppleRemoteHCIReply reply) override;
  void renewButtonConfiguration(AppleRemoteHCIReply reply) override;
  void releaseConfiguration(AppleRemoteHCIReply reply) override;

  // The connection ended: closes the session and gives back whatever lease it held.
  void connectionClosed();

  const Uuid& sessionID() const { return sessionID_; }

 private:
  using CoordinatorCall = bool (HCIServiceCoordinator::*)(const Uuid&);
  void answer(CoordinatorCall call, std::string_view whenClosed, std::string_view onTrue,
              std::string_view onFalse, const AppleRemoteHCIReply& reply);

  HCIServiceCoordinator& coordinator_;
  const Uuid sessionID_;
  std::mutex mutex_;
  bool closed_ = false;
};

// Hands a request named by its selector to the object; false when the protocol has no such
// selector (the request is then not answered).
bool dispatchHCIRequest(AppleRemoteHCIServiceProtocol& object, std::string_view selector,
                        AppleRemoteHCIReply reply);

}  // namespace lumaro::hci
