#include "Platform/crypto/X25519.h"

#include <openssl/crypto.h>

#include "Platform/crypto/OpenSslSupport.h"
#include "Platform/crypto/RandomSource.h"

namespace lumaro::platform {
namespace {

using Kind = CryptoError::Kind;

}  // namespace

Expected<X25519PrivateKey, CryptoError> X25519PrivateKey::generate(RandomSource& random) {
  X25519Key raw{};
  random.fill(raw);
  auto key = fromRaw(raw);
  OPENSSL_cleanse(raw.data(), raw.size());
  return key;
}

Expected<X25519PrivateKey, CryptoError> X25519PrivateKey::fromRaw(
    std::span<const std::uint8_t> raw) {
  if (raw.size() != X25519Key{}.size()) {
    return unexpected(CryptoError{Kind::invalidKeySize});
  }
  openssl::Key key{EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, raw.data(), raw.size())};
  if (!key) {
    return unexpected(openssl::takeError());
  }
  X25519Key privateKey{};
  X25519Key publicKey{};
  std::size_t length = publicKey.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length) != 1 ||
      length != publicKey.size()) {
    return unexpected(openssl::takeError());
  }
  std::copy(raw.begin(), raw.end(), privateKey.begin());
  X25519PrivateKey result(privateKey, publicKey);
  OPENSSL_cleanse(privateKey.data(), privateKey.size());
  return result;
}

X25519PrivateKey::~X25519PrivateKey() {
  OPENSSL_cleanse(privateKey_.data(), privateKey_.size());
}

Expected<X25519Key, CryptoError> X25519PrivateKey::sharedSecret(
    std::span<const std::uint8_t> peerPublicKey) const {
  if (peerPublicKey.size() != X25519Key{}.size()) {
    return unexpected(CryptoError{Kind::invalidKeySize});
  }
  openssl::Key ours{EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey_.data(),
                                                 privateKey_.size())};
  openssl::Key peer{EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublicKey.data(),
                                                peerPublicKey.size())};
  if (!ours || !peer) {
    return unexpected(openssl::takeError());
  }
  openssl::KeyContext context{EVP_PKEY_CTX_new(ours.get(), nullptr)};
  if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
      EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1) {
    return unexpected(openssl::takeError());
  }
  X25519Key secret{};
  std::size_t length = secret.size();
  if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != secret.size()) {
    return unexpected(openssl::takeError());
  }
  return secret;
}

}  // namespace lumaro::platform
