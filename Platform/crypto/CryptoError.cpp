#include "Platform/crypto/CryptoError.h"

#include <openssl/err.h>

namespace lumaro::platform {

std::string CryptoError::description() const {
  switch (kind) {
    case Kind::invalidKeySize:
      return "invalid key, nonce or tag size";
    case Kind::invalidParameter:
      return "invalid parameter";
    case Kind::authenticationFailure:
      return "authentication failure";
    case Kind::libraryFailure:
      break;
  }
  char text[256] = {};
  ERR_error_string_n(libraryCode, text, sizeof text);
  return std::string("OpenSSL: ") + text;
}

}  // namespace lumaro::platform
