#include "Platform/crypto/Hkdf.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <array>

#include "Platform/crypto/OpenSslSupport.h"

namespace lumaro::platform {
namespace {

constexpr std::size_t kMaximumLength = 255 * 32;

// OpenSSL's parameter list takes non-const pointers but only reads through them.
void* readOnly(std::span<const std::uint8_t> bytes) {
  return const_cast<std::uint8_t*>(bytes.data());
}

}  // namespace

Expected<Bytes, CryptoError> hkdfSha256(std::span<const std::uint8_t> inputKeyingMaterial,
                                        std::span<const std::uint8_t> salt,
                                        std::span<const std::uint8_t> info, std::size_t length) {
  if (length == 0 || length > kMaximumLength) {
    return unexpected(CryptoError{CryptoError::Kind::invalidParameter});
  }
  openssl::Kdf kdf{EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr)};
  if (!kdf) {
    return unexpected(openssl::takeError());
  }
  openssl::KdfContext context{EVP_KDF_CTX_new(kdf.get())};
  if (!context) {
    return unexpected(openssl::takeError());
  }
  char digest[] = "SHA256";
  // An empty key or salt is passed as a zero-length parameter with a valid pointer, which
  // OpenSSL treats as "no salt" (a block of zeros), as the RFC asks.
  static constexpr std::uint8_t kEmpty[1] = {0};
  auto nonNull = [](std::span<const std::uint8_t> bytes) {
    return bytes.empty() ? std::span<const std::uint8_t>(kEmpty, 0) : bytes;
  };
  const auto key = nonNull(inputKeyingMaterial);
  const auto saltBytes = nonNull(salt);
  const auto infoBytes = nonNull(info);
  std::array<OSSL_PARAM, 5> params = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, readOnly(key), key.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, readOnly(saltBytes), saltBytes.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, readOnly(infoBytes), infoBytes.size()),
      OSSL_PARAM_construct_end(),
  };
  Bytes output(length);
  if (EVP_KDF_derive(context.get(), output.data(), output.size(), params.data()) != 1) {
    return unexpected(openssl::takeError());
  }
  return output;
}

}  // namespace lumaro::platform
