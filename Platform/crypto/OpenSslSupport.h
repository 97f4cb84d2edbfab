#pragma once

// Private to the crypto family's sources: owning handles for OpenSSL objects and the
// translation of OpenSSL's error queue. Never include from a header.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

#include "Platform/crypto/CryptoError.h"

namespace lumaro::platform::openssl {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter>;
using Kdf = std::unique_ptr<EVP_KDF, KdfDeleter>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter>;

// The most recent error on this thread's OpenSSL queue as a library failure; the queue is
// emptied so that a later failure does not report a stale code.
inline CryptoError takeError(CryptoError::Kind kind = CryptoError::Kind::libraryFailure) {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  return CryptoError{kind, code};
}

}  // namespace lumaro::platform::openssl
