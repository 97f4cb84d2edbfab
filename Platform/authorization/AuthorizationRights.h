#pragma once

// The system's authorization rights database: a right is a named rule definition (a
// dictionary). Changing a right takes an authorization reference, created with no rights and
// freed afterwards; reading one does not. Statuses are the platform's (0 success, negative
// errors). Backends: SimAuthorizationRights (in memory, scriptable failures) and
// PlistFileAuthorizationRights (one root-owned binary property list). One thread at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

using AuthorizationStatus = std::int32_t;

inline constexpr AuthorizationStatus kAuthorizationSuccess = 0;
inline constexpr AuthorizationStatus kAuthorizationInvalidReference = -60002;
// Refused; also what the database reports for a right it does not hold.
inline constexpr AuthorizationStatus kAuthorizationDenied = -60005;
inline constexpr AuthorizationStatus kAuthorizationInternal = -60008;

// An authorization reference: an identifier the database hands out at creation.
struct AuthorizationReference {
  std::uint64_t identifier = 0;
  friend bool operator==(const AuthorizationReference&, const AuthorizationReference&) = default;
};

struct AuthorizationReferenceResult {
  AuthorizationStatus status = kAuthorizationSuccess;
  // Absent unless the status is success; a backend may also succeed without one.
  std::optional<AuthorizationReference> reference;
};

struct AuthorizationRightLookup {
  AuthorizationStatus status = kAuthorizationSuccess;
  // Absent unless the status is success; a backend may also succeed without one.
  std::optional<PropertyListDictionary> definition;
};

class AuthorizationRights {
 public:
  virtual ~AuthorizationRights() = default;

  // A reference with no rights and the default flags.
  virtual AuthorizationReferenceResult create() = 0;
  // The right's definition; kAuthorizationDenied when the database holds no such right.
  virtual AuthorizationRightLookup rightGet(std::string_view name) = 0;
  // Sets the right to the definition; a description, when given, is kept as the definition's
  // default prompt ("default-prompt", keyed by the empty localisation).
  virtual AuthorizationStatus rightSet(AuthorizationReference reference, std::string_view name,
                                       const PropertyListDictionary& definition,
                                       const std::optional<std::string>& description) = 0;
  // Removes the right; kAuthorizationDenied when it is not there.
  virtual AuthorizationStatus rightRemove(AuthorizationReference reference,
                                          std::string_view name) = 0;
  // Frees the reference, destroying the rights it holds.
  virtual void free(AuthorizationReference reference) = 0;
};

}  // namespace lumaro::platform
