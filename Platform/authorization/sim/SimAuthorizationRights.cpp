#include "Platform/authorization/sim/SimAuthorizationRights.h"

#include <utility>

namespace lumaro::platform {

namespace {

// The scripted failure, once.
std::optional<AuthorizationStatus> takeFailure(std::optional<AuthorizationStatus>& failure) {
  return std::exchange(failure, std::nullopt);
}

}  // namespace

AuthorizationReferenceResult SimAuthorizationRights::create() {
  std::lock_guard lock(mutex_);
  ++calls_;
  if (auto failure = takeFailure(createFailure_)) {
    return {*failure, std::nullopt};
  }
  return table_.create();
}

AuthorizationRightLookup SimAuthorizationRights::rightGet(std::string_view name) {
  std::lock_guard lock(mutex_);
  ++calls_;
  ++lookups_;
  if (auto failure = takeFailure(lookupFailure_)) {
    return {*failure, std::nullopt};
  }
  return table_.rightGet(name);
}

AuthorizationStatus SimAuthorizationRights::rightSet(
    AuthorizationReference reference, std::string_view name,
    const PropertyListDictionary& definition, const std::optional<std::string>& description) {
  std::lock_guard lock(mutex_);
  ++calls_;
  if (auto failure = takeFailure(setFailure_)) {
    return *failure;
  }
  return table_.rightSet(reference, name, definition, description);
}

AuthorizationStatus SimAuthorizationRights::rightRemove(AuthorizationReference reference,
                                                        std::string_view name) {
  std::lock_guard lock(mutex_);
  ++calls_;
  if (auto failure = takeFailure(removeFailure_)) {
    return *failure;
  }
  return table_.rightRemove(reference, name);
}

AuthorizationCopyResult SimAuthorizationRights::copyRights(
    AuthorizationReference reference, const std::vector<AuthorizationItem>& rights,
    std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  ++calls_;
  copyFlags_.push_back(flags);
  if (auto failure = takeFailure(copyFailure_)) {
    return {*failure, std::nullopt};
  }
  AuthorizationCopyResult result = table_.copyRights(reference, rights, flags, dialogAnswer_);
  if (result.status == kAuthorizationSuccess && authorizedRightsOverride_) {
    result.authorizedRights = *std::exchange(authorizedRightsOverride_, std::nullopt);
  }
  return result;
}

AuthorizationExternalFormResult SimAuthorizationRights::makeExternalForm(
    AuthorizationReference reference) {
  std::lock_guard lock(mutex_);
  ++calls_;
  if (auto failure = takeFailure(externalFormFailure_)) {
    return {*failure, {}};
  }
  return table_.makeExternalForm(reference);
}

AuthorizationReferenceResult SimAuthorizationRights::createFromExternalForm(
    std::span<const std::uint8_t> externalForm) {
  std::lock_guard lock(mutex_);
  return table_.createFromExternalForm(externalForm);
}

void SimAuthorizationRights::free(AuthorizationReference reference) {
  std::lock_guard lock(mutex_);
  ++calls_;
  table_.free(reference);
}

std::optional<PropertyListDictionary> SimAuthorizationRights::right(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return table_.rightGet(name).definition;
}

void SimAuthorizationRights::placeRight(std::string name, PropertyListDictionary definition) {
  std::lock_guard lock(mutex_);
  table_.rights().insert_or_assign(std::move(name), std::move(definition));
}

void SimAuthorizationRights::eraseRight(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (auto found = table_.rights().find(name); found != table_.rights().end()) {
    table_.rights().erase(found);
  }
}

}  // namespace lumaro::platform
