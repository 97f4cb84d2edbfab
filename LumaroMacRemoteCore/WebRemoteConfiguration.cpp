#include "LumaroMacRemoteCore/WebRemoteConfiguration.h"

namespace lumaro_mac_remote_core::WebRemoteConfiguration {

std::optional<std::string> relayURL(const std::map<std::string, std::string>&,
                                    const std::map<std::string, std::string>&) {
  return std::nullopt;
}

}  // namespace lumaro_mac_remote_core::WebRemoteConfiguration
