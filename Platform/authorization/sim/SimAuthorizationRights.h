#pragma once

// An authorization rights database in memory, with failures a test scripts: the next creation,
// lookup, set, removal, copy or external form answers a given status instead. Its authentication
// dialog approves unless told to cancel or refuse; a dialog that stalls is a test that leaves the
// caller's queue unrun. The database's calls may come from any thread (the trace service checks
// what a client's authorization queue obtained); its scripting is the test's thread's.

#include "Platform/authorization/AuthorizationRightTable.h"

#include <mutex>

namespace lumaro::platform {

class SimAuthorizationRights final : public AuthorizationRights {
 public:
  AuthorizationReferenceResult create() override;
  AuthorizationRightLookup rightGet(std::string_view name) override;
  AuthorizationStatus rightSet(AuthorizationReference reference, std::string_view name,
                               const PropertyListDictionary& definition,
                               const std::optional<std::string>& description) override;
  AuthorizationStatus rightRemove(AuthorizationReference reference, std::string_view name) override;
  AuthorizationCopyResult copyRights(AuthorizationReference reference,
                                     const std::vector<AuthorizationItem>& rights,
                                     std::uint32_t flags) override;
  AuthorizationExternalFormResult makeExternalForm(AuthorizationReference reference) override;
  AuthorizationReferenceResult createFromExternalForm(
      std::span<const std::uint8_t> externalForm) override;
  void free(AuthorizationReference reference) override;

  // The next call of that kind fails with the status (and changes nothing).
  void failNextCreate(AuthorizationStatus status) { createFailure_ = status; }
  void failNextLookup(AuthorizationStatus status) { lookupFailure_ = status; }
  void failNextSet(AuthorizationStatus status) { setFailure_ = status; }
  void failNextRemove(AuthorizationStatus status) { removeFailure_ = status; }
  void failNextCopy(AuthorizationStatus status) { copyFailure_ = status; }
  void failNextExternalForm(AuthorizationStatus status) { externalFormFailure_ = status; }
  // What the user does with every dialog from now on.
  void answerDialogs(AuthorizationDialogAnswer answer) { dialogAnswer_ = answer; }
  // The next successful copy returns these items (or none) instead of the rights obtained.
  void returnNextAuthorizedRights(std::optional<std::vector<AuthorizationItem>> items) {
    authorizedRightsOverride_ = std::move(items);
  }

  // The database as it stands, changed behind the clients' backs (another party's edit).
  std::optional<PropertyListDictionary> right(std::string_view name) const;
  void placeRight(std::string name, PropertyListDictionary definition);
  void eraseRight(std::string_view name);

  // How many lookups were made, and how many references are still not freed.
  int lookupCount() const { return lookups_; }
  // How many calls of any kind were made.
  int callCount() const { return calls_; }
  // The flags of every copy, in order.
  const std::vector<std::uint32_t>& copyFlags() const { return copyFlags_; }
  // Whether the reference is live and holds the right.
  bool holds(AuthorizationReference reference, std::string_view name) const {
    return table_.holds(reference, name);
  }
  std::size_t liveReferenceCount() const { return table_.liveReferenceCount(); }

 private:
  mutable std::mutex mutex_;
  AuthorizationRightTable table_;
  std::optional<AuthorizationStatus> createFailure_;
  std::optional<AuthorizationStatus> lookupFailure_;
  std::optional<AuthorizationStatus> setFailure_;
  std::optional<AuthorizationStatus> removeFailure_;
  std::optional<AuthorizationStatus> copyFailure_;
  std::optional<AuthorizationStatus> externalFormFailure_;
  AuthorizationDialogAnswer dialogAnswer_ = AuthorizationDialogAnswer::approve;
  std::optional<std::optional<std::vector<AuthorizationItem>>> authorizedRightsOverride_;
  std::vector<std::uint32_t> copyFlags_;
  int lookups_ = 0;
  int calls_ = 0;
};

}  // namespace lumaro::platform
