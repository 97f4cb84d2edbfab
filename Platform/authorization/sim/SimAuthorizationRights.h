#pragma once

// An authorization rights database in memory, with failures a test scripts: the next creation,
// lookup, set or removal answers a given status instead. One thread at a time.

#include "Platform/authorization/AuthorizationRightTable.h"

namespace lumaro::platform {

class SimAuthorizationRights final : public AuthorizationRights {
 public:
  AuthorizationReferenceResult create() override;
  AuthorizationRightLookup rightGet(std::string_view name) override;
  AuthorizationStatus rightSet(AuthorizationReference reference, std::string_view name,
                               const PropertyListDictionary& definition,
                               const std::optional<std::string>& description) override;
  AuthorizationStatus rightRemove(AuthorizationReference reference, std::string_view name) override;
  void free(AuthorizationReference reference) override;

  // The next call of that kind fails with the status (and changes nothing).
  void failNextCreate(AuthorizationStatus status) { createFailure_ = status; }
  void failNextLookup(AuthorizationStatus status) { lookupFailure_ = status; }
  void failNextSet(AuthorizationStatus status) { setFailure_ = status; }
  void failNextRemove(AuthorizationStatus status) { removeFailure_ = status; }

  // The database as it stands, changed behind the clients' backs (another party's edit).
  std::optional<PropertyListDictionary> right(std::string_view name) const;
  void placeRight(std::string name, PropertyListDictionary definition);
  void eraseRight(std::string_view name);

  // How many lookups were made, and how many references are still not freed.
  int lookupCount() const { return lookups_; }
  std::size_t liveReferenceCount() const { return table_.liveReferenceCount(); }

 private:
  AuthorizationRightTable table_;
  std::optional<AuthorizationStatus> createFailure_;
  std::optional<AuthorizationStatus> lookupFailure_;
  std::optional<AuthorizationStatus> setFailure_;
  std::optional<AuthorizationStatus> removeFailure_;
  int lookups_ = 0;
};

}  // namespace lumaro::platform
