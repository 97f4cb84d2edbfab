#pragma once

// AES-256-GCM with a 12-byte nonce and a 16-byte tag, and its combined box form
// (nonce ‖ ciphertext ‖ tag).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Platform/crypto/CryptoError.h"

namespace lumaro::platform {

class RandomSource;

// One sealed message.
struct AesGcmSealedBox {
  static constexpr std::size_t kNonceSize = 12;
  static constexpr std::size_t kTagSize = 16;
  using Nonce = std::array<std::uint8_t, kNonceSize>;
  using Tag = std::array<std::uint8_t, kTagSize>;

  Nonce nonce{};
  Bytes ciphertext;  // as long as the plaintext
  Tag tag{};

  // nonce ‖ ciphertext ‖ tag: 28 bytes longer than the plaintext.
  Bytes combined() const;
  // Splits a combined box; nothing when it is shorter than nonce and tag together.
  static std::optional<AesGcmSealedBox> fromCombined(std::span<const std::uint8_t> combined);

  friend bool operator==(const AesGcmSealedBox&, const AesGcmSealedBox&) = default;
};

// Stateless sealing and opening. Any thread. A key that is not 32 bytes is `invalidKeySize`.
struct AesGcm {
  static constexpr std::size_t kKeySize = 32;

  // Seals under a fresh random nonce from `random`.
  static Expected<AesGcmSealedBox, CryptoError> seal(std::span<const std::uint8_t> key,
                                                     std::span<const std::uint8_t> plaintext,
                                                     std::span<const std::uint8_t> associatedData,
                                                     RandomSource& random);
  // Seals under the given nonce. A nonce must never be used twice with one key.
  static Expected<AesGcmSealedBox, CryptoError> seal(std::span<const std::uint8_t> key,
                                                     const AesGcmSealedBox::Nonce& nonce,
                                                     std::span<const std::uint8_t> plaintext,
                                                     std::span<const std::uint8_t> associatedData);
  // The plaintext, or `authenticationFailure` when the box, key or associated data do not
  // match.
  static Expected<Bytes, CryptoError> open(std::span<const std::uint8_t> key,
                                           const AesGcmSealedBox& box,
                                           std::span<const std::uint8_t> associatedData);
};

}  // namespace lumaro::platform
