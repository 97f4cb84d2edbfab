#include "Platform/text/Utf16.h"

#include "Platform/text/Unicode.h"

namespace lumaro::platform::text {
namespace {

constexpr std::size_t unitsOf(char32_t scalar) {
  return scalar > 0xFFFF ? 2 : 1;
}

constexpr bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (char32_t scalar : scalars(text)) {
    units += unitsOf(scalar);
  }
  return units;
}

std::u16string utf16Units(std::string_view text) {
  std::u16string units;
  for (char32_t scalar : scalars(text)) {
    if (scalar > 0xFFFF) {
      const char32_t offset = scalar - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(scalar));
    }
  }
  return units;
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::u32string decoded;
  decoded.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
      decoded.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                        (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      decoded.push_back(0xFFFD);
    } else {
      decoded.push_back(unit);
    }
  }
  return utf8(decoded);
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
