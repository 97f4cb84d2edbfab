#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace lumaro_mac_remote_core {

namespace {

struct SessionEnabledVisitor {
  bool operator()(const WebRemoteSessionState::WaitingForPhone&) const { return true; }
  bool operator()(const WebRemoteSessionState::AwaitingApproval&) const { return true; }
  bool operator()(const WebRemoteSessionState::Connected&) const { return true; }
  bool operator()(const WebRemoteSessionState::Failed&) const { return false; }
  bool operator()(const WebRemoteSessionState::Disabled&) const { return false; }
  bool operator()(const WebRemoteSessionState::Unavailable&) const { return false; }
  bool operator()(const WebRemoteSessionState::Connecting&) const { return true; }
};

}  // namespace

bool WebRemoteSessionState::isEnabled() const {
  return std::visit(SessionEnabledVisitor{}, value);
}

}  // namespace lumaro_mac_remote_core
