#pragma once

// A 128-bit UUID value. Coded as upper-case canonical text; parsed in either case.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr Uuid() = default;
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // Accepts the canonical 8-4-4-4-12 form in upper or lower case; nothing else.
  static std::optional<Uuid> parse(std::string_view text);
  // A version-4 UUID made from 16 random bytes (the version and variant bits are set here).
  static Uuid fromRandomBytes(Bytes random);

  // Upper-case canonical text, as stored and logged.
  std::string uuidString() const;
  std::string lowercaseString() const;
  const Bytes& bytes() const { return bytes_; }

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace lumaro
