#pragma once

// Where the diagnostic log's X25519 public key comes from: the environment variable
// "LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", else the bundle's "LumaroDiagnosticPublicKey". No
// key is built into the application. Stateless; any thread.

#include "Foundation/Bytes.h"
#include "Kestrune/diagnostics/DiagnosticInputs.h"

namespace kestrune {

struct DiagnosticLogPublicKeyConfiguration {
  DiagnosticLogPublicKeyConfiguration() = delete;

  static constexpr std::string_view environmentVariable = "LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64";
  static constexpr std::string_view bundleKey = "LumaroDiagnosticPublicKey";

  // The configured key bytes, or nothing. A variable that is set wins over the bundle even
  // when it is blank (and then gives nothing). The text is trimmed and decoded as strict
  // Base64; the bytes are returned without a length check (the session refuses a wrong one).
  static std::optional<lumaro::Bytes> current(
      const lumaro::platform::EnvironmentVariables& environment, const BundleTextLookup& bundle);

  // The same lookup, telling a missing key from one that is configured but cannot be used.
  enum class Status {
    noKey,        // nothing configured, or a blank variable
    unusableKey,  // a configured text that is not Base64 or does not decode to 32 bytes
    usableKey,    // 32 bytes, ready for a session
  };
  struct Lookup {
    Status status = Status::noKey;
    lumaro::Bytes publicKeyData;  // the 32 key bytes when usable; empty otherwise

    friend bool operator==(const Lookup&, const Lookup&) = default;
  };
  static Lookup lookUp(const lumaro::platform::EnvironmentVariables& environment,
                       const BundleTextLookup& bundle);
};

}  // namespace kestrune
