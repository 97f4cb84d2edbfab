#pragma once

// The one error type of the crypto family.

#include <string>
#include <string_view>

namespace lumaro::platform {

// A failed cryptographic operation. `libraryCode` keeps OpenSSL's packed error code when the
// library itself refused; it is 0 for the checks made here.
struct CryptoError {
  enum class Kind {
    invalidKeySize = 1,         // a key, nonce or tag of the wrong length
    invalidParameter = 2,       // an output length or input size the operation cannot take
    authenticationFailure = 3,  // a sealed box that does not open (damaged, wrong key or data)
    libraryFailure = 4,         // OpenSSL reported an error (a refused key, a failed agreement)
  };

  Kind kind = Kind::libraryFailure;
  unsigned long libraryCode = 0;

  // Domain and code for log lines.
  static constexpr std::string_view domain() { return "lumaro.platform.CryptoError"; }
  int code() const { return static_cast<int>(kind); }
  std::string description() const;

  friend bool operator==(const CryptoError&, const CryptoError&) = default;
};

}  // namespace lumaro::platform
