#pragma once

// Identity of remotes: whether a text looks like a serial number, the identity token of a
// serial number and the identity key by which the settings store finds profiles that describe
// the same remote. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

struct RemoteDeviceProfile;

namespace RemoteDeviceIdentity {

// 8 to 32 user-perceived characters, at least one numeric, every one upper case or numeric.
// The text is judged as given, without trimming.
bool looksLikeSerial(std::string_view text);

// Lower-case hexadecimal SHA-256 of "lumaro.remote.serial.v1:" and the serial number, trimmed
// and upper-cased (in the root locale); absent for a blank serial number.
std::optional<std::string> token(std::string_view serialNumber);

// "serial:<token>", "fingerprint:<fingerprint>" or "profile:<lower-case id>".
std::string key(const RemoteDeviceProfile& profile);

}  // namespace RemoteDeviceIdentity

}  // namespace kestrune
