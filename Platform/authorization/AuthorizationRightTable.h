#pragma once

// The rules that both authorization backends follow over a table of rights: references handed
// out and freed, rights read, set (with their description as the default prompt) and removed
// under a live reference, rights obtained for a reference by their rules, and references passed
// on in their external form. One thread at a time.

#include <map>
#include <set>

#include "Platform/authorization/AuthorizationRights.h"

namespace lumaro::platform {

// What the user does with the authentication dialog of a right that asks for them.
enum class AuthorizationDialogAnswer { approve, cancel, refuse };

class AuthorizationRightTable {
 public:
  explicit AuthorizationRightTable(PropertyListDictionary rights = {})
      : rights_(std::move(rights)) {}

  AuthorizationReferenceResult create();
  AuthorizationRightLookup rightGet(std::string_view name) const;
  AuthorizationStatus rightSet(AuthorizationReference reference, std::string_view name,
                               const PropertyListDictionary& definition,
                               const std::optional<std::string>& description);
  AuthorizationStatus rightRemove(AuthorizationReference reference, std::string_view name);
  // Obtains rights by their rules ("class" "allow", or "user" by the dialog's answer); the
  // returned items are the rights asked for, with no flags.
  AuthorizationCopyResult copyRights(AuthorizationReference reference,
                                     const std::vector<AuthorizationItem>& rights,
                                     std::uint32_t flags, AuthorizationDialogAnswer answer);
  AuthorizationExternalFormResult makeExternalForm(AuthorizationReference reference) const;
  AuthorizationReferenceResult createFromExternalForm(
      std::span<const std::uint8_t> externalForm) const;
  void free(AuthorizationReference reference);
  // Whether the reference is live and holds the right.
  bool holds(AuthorizationReference reference, std::string_view name) const;

  // Every right, by name, each a definition dictionary.
  const PropertyListDictionary& rights() const { return rights_; }
  PropertyListDictionary& rights() { return rights_; }
  std::size_t liveReferenceCount() const { return live_.size(); }

 private:
  PropertyListDictionary rights_;
  // Each live reference with the rights it holds.
  std::map<std::uint64_t, std::set<std::string, std::less<>>> live_;
  std::uint64_t nextIdentifier_ = 1;
};

}  // namespace lumaro::platform
