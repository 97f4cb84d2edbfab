#pragma once

// The helper's failures: its own closed vocabulary, beside the trace transforms' errors and the
// platform's errors, which pass through with their own domains and codes.

#include <cstdint>
#include <variant>

#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"
#include "Foundation/SystemError.h"

namespace lumaro::hci {

// In this order; a case's code in log lines is its position from 0.
enum class HCIServiceErrorKind {
  authorizationCreate,           // creating an authorization reference failed (the status)
  authorizationRightLookup,      // reading the right failed (the status; 0: no definition)
  authorizationRightWrite,       // setting or removing the right failed (the status)
  bluetoothReloadFailed,         // the daemon reload failed (its exit status; -1: no exit)
  notRoot,                       // the effective user is not root
  stateCorrupt,                  // the journal or a saved right cannot be read or used
  conflictingConfiguration,      // a protected item fails its checks, or another party's change
  preferencesSynchronizeFailed,  // the preferences system refused to synchronise the domain
};

struct HCIServiceError {
  HCIServiceErrorKind kind = HCIServiceErrorKind::stateCorrupt;
  // The platform status of the first four kinds; 0 for the others.
  std::int32_t status = 0;

  int code() const { return static_cast<int>(kind); }
  friend bool operator==(const HCIServiceError&, const HCIServiceError&) = default;
};

// Any failure of a configuration store operation.
using HCIStoreError = std::variant<HCIServiceError, AppleRemoteHCIConfigurationError, SystemError>;

// The platform's error for bytes that are not a property list.
inline SystemError propertyListReadError() {
  return SystemError("NSCocoaErrorDomain", 3840, "The data is not a property list.");
}

}  // namespace lumaro::hci
