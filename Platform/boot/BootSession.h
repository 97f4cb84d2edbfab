#pragma once

// The boot session: an identifier that stays the same from one boot of the machine to the
// next shutdown, so that records can be scoped to it. On Linux, the kernel's boot_id.

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro::platform {

inline constexpr const char* kLinuxBootIdFile = "/proc/sys/kernel/random/boot_id";

// The identifier read from `file`: its text up to the first NUL, without the trailing line
// break, invalid UTF-8 repaired; absent when the file cannot be read or holds no text.
std::optional<std::string> systemBootSession(const std::filesystem::path& file = kLinuxBootIdFile);

}  // namespace lumaro::platform
