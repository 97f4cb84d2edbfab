#include "Foundation/Uuid.h"

#include <algorithm>
#include <cctype>

#include "Foundation/Bytes.h"

namespace lumaro {

namespace {

// Where the canonical text has its four dashes.
constexpr std::array<std::size_t, 4> kDashes{8, 13, 18, 23};

bool isDash(std::size_t index) {
  return std::find(kDashes.begin(), kDashes.end(), index) != kDashes.end();
}

std::string canonicalLowercase(const Uuid::Bytes& bytes) {
  std::string text = toHex(bytes);
  for (std::size_t dash : kDashes) {
    text.insert(dash, 1, '-');
  }
  return text;
}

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
  std::string text = canonicalLowercase(bytes_);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Uuid::lowercaseString() const {
  return canonicalLowercase(bytes_);
}

}  // namespace lumaro
