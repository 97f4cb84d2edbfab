#pragma once

// The rules that both authorization backends follow over a table of rights: references handed
// out and freed, rights read, set (with their description as the default prompt) and removed
// under a live reference. One thread at a time.

#include <set>

#include "Platform/authorization/AuthorizationRights.h"

namespace lumaro::platform {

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
  void free(AuthorizationReference reference);

  // Every right, by name, each a definition dictionary.
  const PropertyListDictionary& rights() const { return rights_; }
  PropertyListDictionary& rights() { return rights_; }
  std::size_t liveReferenceCount() const { return live_.size(); }

 private:
  PropertyListDictionary rights_;
  std::set<std::uint64_t> live_;
  std::uint64_t nextIdentifier_ = 1;
};

}  // namespace lumaro::platform
