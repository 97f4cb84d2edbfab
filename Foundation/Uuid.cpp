#include "Foundation/Uuid.h"

#include <algorithm>

#include "Foundation/Bytes.h"

namespace lumaro {

namespace {

// Where the canonical text has its four dashes.
constexpr std::array<std::size_t, 4> kDashes{8, 13, 18, 23};

bool isDash(std::size_t index) {
  return std::find(kDashes.begin(), kDashes.end(), index) != kDashes.end();
}

// The canonical 8-4-4-4-12 text in the given digits, written in one pass into one allocation:
// identifiers are formatted on the button road, once or twice a press.
std::string canonicalText(const Uuid::Bytes& bytes, const char (&digits)[17]) {
  std::string text(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (std::find(kDashes.begin(), kDashes.end(), at) != kDashes.end()) {
      ++at;
    }
    text[at++] = digits[bytes[i] >> 4];
    text[at++] = digits[bytes[i] & 0xF];
  }
  return text;
}

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) {
    return std::nullopt;
  }
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDash(i)) {
      digits.push_back(text[i]);
    } else if (text[i] != '-') {
      return std::nullopt;
    }
  }
  // A dash anywhere else is not a hexadecimal digit, so fromHex refuses it.
  const auto decoded = fromHex(digits);
  if (!decoded) {
    return std::nullopt;
  }
  Bytes bytes{};
  std::copy(decoded->begin(), decoded->end(), bytes.begin());
  return Uuid(bytes);
}

Uuid Uuid::fromRandomBytes(Bytes random) {
  random[6] = static_cast<std::uint8_t>((random[6] & 0x0F) | 0x40);
  random[8] = static_cast<std::uint8_t>((random[8] & 0x3F) | 0x80);
  return Uuid(random);
}

std::string Uuid::uuidString() const {
  return canonicalText(bytes_, kUpperDigits);
}

std::string Uuid::lowercaseString() const {
  return canonicalText(bytes_, kLowerDigits);
}

}  // namespace lumaro
