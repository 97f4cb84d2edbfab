#pragma once

// Byte buffers and their text forms.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text);
std::string stringOf(std::span<const std::uint8_t> bytes);

std::string toHex(std::span<const std::uint8_t> bytes);  // lower case
std::optional<Bytes> fromHex(std::string_view hex);      // either case, even length

// Standard Base64 with padding (RFC 4648).
std::string toBase64(std::span<const std::uint8_t> bytes);
// Strict: standard alphabet, padding required, no whitespace.
std::optional<Bytes> fromBase64(std::string_view text);

}  // namespace lumaro
