#include "Platform/text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace lumaro::platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::uint32_t categoryMask(char32_t scalar) {
  return U_GET_GC_MASK(static_cast<UChar32>(scalar));
}

}  // namespace

std::u32string scalars(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t index = 0;
  while (index < length) {
    UChar32 scalar = 0;
    U8_NEXT(bytes, index, length, scalar);
    result.push_back(scalar < 0 ? kReplacement : static_cast<char32_t>(scalar));
  }
  return result;
}

std::string utf8(std::u32string_view scalars) {
  std::string result;
  result.reserve(scalars.size());
  for (char32_t scalar : scalars) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
      scalar = kReplacement;
    }
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, scalar);
    result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
  }
  return result;
}

std::string repairedUtf8(std::string_view text) {
  return utf8(scalars(text));
}

bool isLetter(char32_t scalar) {
  return (categoryMask(scalar) & U_GC_L_MASK) != 0;
}

bool isMark(char32_t scalar) {
  return (categoryMask(scalar) & U_GC_M_MASK) != 0;
}

bool isNumber(char32_t scalar) {
  return (categoryMask(scalar) & U_GC_N_MASK) != 0;
}

bool isDecimalDigit(char32_t scalar) {
  return (categoryMask(scalar) & U_GC_ND_MASK) != 0;
}

bool isControlOrFormat(char32_t scalar) {
  return (categoryMask(scalar) & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0;
}

bool isUppercase(char32_t scalar) {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_UPPERCASE) != 0;
}

bool isNumeric(char32_t scalar) {
  return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isNewline(char32_t scalar) {
  return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
         scalar == 0x2029;
}

bool isWhitespaceOrNewline(char32_t scalar) {
  return (scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85 ||
         (categoryMask(scalar) & U_GC_Z_MASK) != 0;
}

}  // namespace lumaro::platform::text
