#include "Platform/authorization/AuthorizationRightTable.h"

namespace lumaro::platform {

AuthorizationReferenceResult AuthorizationRightTable::create() {
  AuthorizationReference reference{nextIdentifier_++};
  live_.insert(reference.identifier);
  return {kAuthorizationSuccess, reference};
}

AuthorizationRightLookup AuthorizationRightTable::rightGet(std::string_view name) const {
  auto found = rights_.find(name);
  if (found == rights_.end() || !found->second.isDictionary()) {
    return {kAuthorizationDenied, std::nullopt};
  }
  return {kAuthorizationSuccess, *found->second.dictionaryIfAny()};
}

AuthorizationStatus AuthorizationRightTable::rightSet(
    AuthorizationReference reference, std::string_view name,
    const PropertyListDictionary& definition, const std::optional<std::string>& description) {
  if (!live_.contains(reference.identifier)) {
    return kAuthorizationInvalidReference;
  }
  PropertyListDictionary stored = definition;
  if (description) {
    stored.insert_or_assign("default-prompt", PropertyListDictionary{{"", *description}});
  }
  rights_.insert_or_assign(std::string(name), std::move(stored));
  return kAuthorizationSuccess;
}

AuthorizationStatus AuthorizationRightTable::rightRemove(AuthorizationReference reference,
                                                         std::string_view name) {
  if (!live_.contains(reference.identifier)) {
    return kAuthorizationInvalidReference;
  }
  auto found = rights_.find(name);
  if (found == rights_.end()) {
    return kAuthorizationDenied;
  }
  rights_.erase(found);
  return kAuthorizationSuccess;
}

void AuthorizationRightTable::free(AuthorizationReference reference) {
  live_.erase(reference.identifier);
}

}  // namespace lumaro::platform
