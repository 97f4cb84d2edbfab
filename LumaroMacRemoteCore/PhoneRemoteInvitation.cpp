#include "LumaroMacRemoteCore/PhoneRemoteInvitation.h"

namespace lumaro_mac_remote_core {

std::optional<std::string> PhoneRemoteInvitation::url() const {
  return std::nullopt;
}

}  // namespace lumaro_mac_remote_core
