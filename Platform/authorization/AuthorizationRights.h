#pragma once

// The system's authorization rights database: a right is a named rule definition (a
// dictionary). Changing a right takes an authorization reference, created with no rights and
// freed afterwards; reading one does not. Statuses are the platform's (0 success, negative
// errors). Backends: SimAuthorizationRights (in memory, scriptable failures) and
// PlistFileAuthorizationRights (one root-owned binary property list). One thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

using AuthorizationStatus = std::int32_t;

inline constexpr AuthorizationStatus kAuthorizationSuccess = 0;
inline constexpr AuthorizationStatus kAuthorizationInvalidReference = -60002;
// Refused; also what the database reports for a right it does not hold.
inline constexpr AuthorizationStatus kAuthorizationDenied = -60005;
// The user cancelled the authentication dialog.
inline constexpr AuthorizationStatus kAuthorizationCanceled = -60006;
// The right needs the user, and the caller did not allow a dialog.
inline constexpr AuthorizationStatus kAuthorizationInteractionNotAllowed = -60007;
inline constexpr AuthorizationStatus kAuthorizationInternal = -60008;

// Flags of copying rights, and of the items it returns.
inline constexpr std::uint32_t kAuthorizationFlagInteractionAllowed = 1;
inline constexpr std::uint32_t kAuthorizationFlagExtendRights = 2;
inline constexpr std::uint32_t kAuthorizationFlagPreAuthorize = 16;
// On a returned item: the right could not be pre-authorized, so it was not obtained.
inline constexpr std::uint32_t kAuthorizationFlagCanNotPreAuthorize = 1;

// The size of an authorization's external form.
inline constexpr std::size_t kAuthorizationExternalFormBytes = 32;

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

// One right asked for or returned, with its flags.
struct AuthorizationItem {
  std::string name;
  std::uint32_t flags = 0;
  friend bool operator==(const AuthorizationItem&, const AuthorizationItem&) = default;
};

struct AuthorizationCopyResult {
  AuthorizationStatus status = kAuthorizationSuccess;
  // The rights obtained, when the status is success; a backend may also succeed without them.
  std::optional<std::vector<AuthorizationItem>> authorizedRights;
};

struct AuthorizationExternalFormResult {
  AuthorizationStatus status = kAuthorizationSuccess;
  // Meaningful only when the status is success.
  std::array<std::uint8_t, kAuthorizationExternalFormBytes> bytes{};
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
  // Obtains the rights for the reference. A right it already holds stands; with
  // kAuthorizationFlagExtendRights a rule that allows everyone grants it, and a rule that asks
  // the user grants it when the user approves the dialog (only with
  // kAuthorizationFlagInteractionAllowed, else kAuthorizationInteractionNotAllowed). A missing
  // or refusing rule is kAuthorizationDenied, a cancelled dialog kAuthorizationCanceled. May
  // block while the dialog is open.
  virtual AuthorizationCopyResult copyRights(AuthorizationReference reference,
                                             const std::vector<AuthorizationItem>& rights,
                                             std::uint32_t flags) = 0;
  // The reference in the form another process can take it over with.
  virtual AuthorizationExternalFormResult makeExternalForm(AuthorizationReference reference) = 0;
  // The live reference an external form stands for; kAuthorizationInvalidReference otherwise.
  virtual AuthorizationReferenceResult createFromExternalForm(
      std::span<const std::uint8_t> externalForm) = 0;
  // Frees the reference, destroying the rights it holds.
  virtual void free(AuthorizationReference reference) = 0;
};

}  // namespace lumaro::platform
