#pragma once

// The families that both hosts make alike (Host.cpp), for the Linux host's factory
// (LinuxHost.cpp). Main queue only.

#include <filesystem>
#include <string_view>

namespace kestrune {

struct Host;

namespace host_families {

// The families that have no Linux backend yet, simulated on either host; `reason` says why on
// the Linux host.
void addSimulatedDevices(Host& host, std::string_view reason);
// The trace service over the host's rights database; no host reaches the kernel's HCI monitor
// channel, which needs a Bluetooth kernel and CAP_NET_RAW.
void addSimulatedTrace(Host& host, std::string_view reason);
// The system's randomness.
void addSystemRandom(Host& host);
// User defaults as property-list files in `folder`, written behind their changes.
void addPreferenceFiles(Host& host, const std::filesystem::path& folder);

}  // namespace host_families
}  // namespace kestrune
