#include "Platform/text/Utf16.h"

#include "Platform/text/Unicode.h"

namespace lumaro::platform::text {
namespace {

constexpr std::size_t unitsOf(char32_t scalar) {
  return scalar > 0xFFFF ? 2 : 1;
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (char32_t scalar : scalars(text)) {
    units += unitsOf(scalar);
  }
  return units;
}

std::optional<std::string> removingUtf16Range(std::string_view text, Utf16Range range) {
  if (range.location < 0 || range.length < 0) {
    return std::nullopt;
  }
  const auto start = static_cast<std::uint64_t>(range.location);
  const std::uint64_t end = start + static_cast<std::uint64_t>(range.length);  // no overflow
  const std::u32string all = scalars(text);
  std::u32string kept;
  kept.reserve(all.size());
  std::uint64_t unit = 0;  // the unit at which the current scalar starts
  for (char32_t scalar : all) {
    const std::uint64_t next = unit + unitsOf(scalar);
    if ((unit < start && start < next) || (unit < end && end < next)) {
      return std::nullopt;
    }
    if (unit < start || unit >= end) {
      kept.push_back(scalar);
    }
    unit = next;
  }
  if (end > unit) {
    return std::nullopt;
  }
  return utf8(kept);
}

}  // namespace lumaro::platform::text
