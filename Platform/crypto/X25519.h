#pragma once

// X25519 key agreement (RFC 7748) on raw 32-byte keys.

#include <array>
#include <cstdint>
#include <span>

#include "Foundation/Expected.h"
#include "Platform/crypto/CryptoError.h"

namespace lumaro::platform {

class RandomSource;

using X25519Key = std::array<std::uint8_t, 32>;

// An X25519 private key with its public key. The private bytes are wiped when the value goes
// away. Any thread; a value is not shared.
class X25519PrivateKey final {
 public:
  // A new key from 32 bytes of the given source.
  static Expected<X25519PrivateKey, CryptoError> generate(RandomSource& random);
  // A key from its raw 32 bytes; any other length is `invalidKeySize`.
  static Expected<X25519PrivateKey, CryptoError> fromRaw(std::span<const std::uint8_t> raw);

  X25519PrivateKey(const X25519PrivateKey&) = default;
  X25519PrivateKey& operator=(const X25519PrivateKey&) = default;
  ~X25519PrivateKey();

  const X25519Key& rawRepresentation() const { return privateKey_; }
  const X25519Key& publicKey() const { return publicKey_; }

  // The 32-byte shared secret with a peer's raw public key. A peer key that is not 32 bytes
  // is `invalidKeySize`; one whose result would be all zeros (a low-order point) is refused
  // by the library (`libraryFailure`).
  Expected<X25519Key, CryptoError> sharedSecret(std::span<const std::uint8_t> peerPublicKey) const;

 private:
  X25519PrivateKey(const X25519Key& privateKey, const X25519Key& publicKey)
      : privateKey_(privateKey), publicKey_(publicKey) {}

  X25519Key privateKey_{};
  X25519Key publicKey_{};
};

}  // namespace lumaro::platform
