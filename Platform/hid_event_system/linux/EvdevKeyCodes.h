#pragma once

// The one reviewed table from HID usages (page << 32 | usage, the system's own numbering) to the
// kernel's key codes, as the kernel's HID input layer maps the keyboard and consumer pages, plus
// the keyboard's Fn (page 0xFF, usage 0x03) as KEY_FN. Usage 0 is KEY_RESERVED: the key sends
// nothing. Pure; any thread.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace lumaro::platform {

// The key code of the usage; absent for a usage the table does not know.
std::optional<std::uint16_t> linuxKeyCode(std::uint64_t usage);

// Every entry of the table, usage and key code, in ascending usage order.
const std::vector<std::pair<std::uint64_t, std::uint16_t>>& linuxKeyCodeTable();

}  // namespace lumaro::platform
