#include "Platform/authorization/sim/SimAuthorizationRights.h"

namespace lumaro::platform {

namespace {

// The scripted failure, once.
std::optional<AuthorizationStatus> takeFailure(std::optional<AuthorizationStatus>& failure) {
  return std::exchange(failure, std::nullopt);
}

}  // namespace

AuthorizationReferenceResult SimAuthorizationRights::create() {
  if (auto failure = takeFailure(createFailure_)) {
    return {*failure, std::nullopt};
  }
  return table_.create();
}

AuthorizationRightLookup SimAuthorizationRights::rightGet(std::string_view name) {
  ++lookups_;
  if (auto failure = takeFailure(lookupFailure_)) {
    return {*failure, std::nullopt};
  }
  return table_.rightGet(name);
}

AuthorizationStatus SimAuthorizationRights::rightSet(
    AuthorizationReference reference, std::string_view name,
    const PropertyListDictionary& definition, const std::optional<std::string>& description) {
  if (auto failure = takeFailure(setFailure_)) {
    return *failure;
  }
  return table_.rightSet(reference, name, definition, description);
}

AuthorizationStatus SimAuthorizationRights::rightRemove(AuthorizationReference reference,
                                                        std::string_view name) {
  if (auto failure = takeFailure(removeFailure_)) {
    return *failure;
  }
  return table_.rightRemove(reference, name);
}

void SimAuthorizationRights::free(AuthorizationReference reference) {
  table_.free(reference);
}

std::optional<PropertyListDictionary> SimAuthorizationRights::right(std::string_view name) const {
  return table_.rightGet(name).definition;
}

void SimAuthorizationRights::placeRight(std::string name, PropertyListDictionary definition) {
  table_.rights().insert_or_assign(std::move(name), std::move(definition));
}

void SimAuthorizationRights::eraseRight(std::string_view name) {
  if (auto found = table_.rights().find(name); found != table_.rights().end()) {
    table_.rights().erase(found);
  }
}

}  // namespace lumaro::platform
