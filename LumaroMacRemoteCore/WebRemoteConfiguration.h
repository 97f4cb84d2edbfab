#pragma once

// Where the web remote's relay lives. Any thread.

#include <map>
#include <optional>
#include <string>

namespace lumaro_mac_remote_core::WebRemoteConfiguration {

// The relay's address for the given process environment and application information values;
// always absent, as this build knows no relay.
std::optional<std::string> relayURL(const std::map<std::string, std::string>& environment,
                                    const std::map<std::string, std::string>& infoDictionary);

}  // namespace lumaro_mac_remote_core::WebRemoteConfiguration
