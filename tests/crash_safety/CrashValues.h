#pragma once

// What the crash helper writes into a store and the crash tests recognise: value n as one
// text, padded so that a log record of it is about `recordSize` bytes, and read back only when
// it is whole. Shared by the helper executable and the tests.

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::crash {

inline constexpr std::string_view valuePrefix = "SOAK VALUE ";
// What a log record adds to its message: time stamp, process, version, build and sequence.
inline constexpr std::size_t recordOverhead = 64;

// "SOAK VALUE <n> vvv…", at least one padding byte.
inline std::string valueText(long long n, std::size_t recordSize) {
  std::string text = std::string(valuePrefix) + std::to_string(n) + ' ';
  const std::size_t wanted = recordSize > recordOverhead ? recordSize - recordOverhead : 0;
  text.append(wanted > text.size() ? wanted - text.size() : 1, 'v');
  return text;
}

// The value of a text that is exactly valueText(n, recordSize); nothing for anything else,
// such as a text cut short.
inline std::optional<long long> parseValueText(std::string_view text, std::size_t recordSize) {
  if (!text.starts_with(valuePrefix)) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(valuePrefix.size());
  long long n = 0;
  if (std::from_chars(rest.data(), rest.data() + rest.size(), n).ec != std::errc() || n < 0 ||
      valueText(n, recordSize) != text) {
    return std::nullopt;
  }
  return n;
}

}  // namespace lumaro::crash
