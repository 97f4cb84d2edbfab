#include "LumaroMacRemoteCore/RemoteButton.h"

namespace lumaro_mac_remote_core {

std::string_view id(RemoteButton button) {
  return lumaro::toRaw(button);
}

}  // namespace lumaro_mac_remote_core
