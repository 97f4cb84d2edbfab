#include "Platform/authorization/AuthorizationRightTable.h"

#include <algorithm>

namespace lumaro::platform {

// An external form: the reference's identifier, little-endian, in the first eight bytes, then a
// fixed tag that tells a form of this table from stray bytes.
namespace {
constexpr std::string_view kExternalFormTag = "lumaro.authorization.ref";
static_assert(kExternalFormTag.size() == kAuthorizationExternalFormBytes - 8);
}  // namespace

AuthorizationReferenceResult AuthorizationRightTable::create() {
  AuthorizationReference reference{nextIdentifier_++};
  live_.try_emplace(reference.identifier);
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

AuthorizationCopyResult AuthorizationRightTable::copyRights(
    AuthorizationReference reference, const std::vector<AuthorizationItem>& rights,
    std::uint32_t flags, AuthorizationDialogAnswer answer) {
  auto holder = live_.find(reference.identifier);
  if (holder == live_.end()) {
    return {kAuthorizationInvalidReference, std::nullopt};
  }
  std::vector<AuthorizationItem> obtained;
  for (const AuthorizationItem& item : rights) {
    if (!holder->second.contains(item.name)) {
      if ((flags & kAuthorizationFlagExtendRights) == 0) {
        return {kAuthorizationDenied, std::nullopt};
      }
      auto rule = rightGet(item.name);
      const PropertyList* ruleClass = nullptr;
      if (rule.definition) {
        auto found = rule.definition->find("class");
        ruleClass = found == rule.definition->end() ? nullptr : &found->second;
      }
      const std::string* className =
          ruleClass ? std::get_if<std::string>(&ruleClass->value()) : nullptr;
      if (className && *className == "user") {
        if ((flags & kAuthorizationFlagInteractionAllowed) == 0) {
          return {kAuthorizationInteractionNotAllowed, std::nullopt};
        }
        if (answer == AuthorizationDialogAnswer::cancel) {
          return {kAuthorizationCanceled, std::nullopt};
        }
        if (answer == AuthorizationDialogAnswer::refuse) {
          return {kAuthorizationDenied, std::nullopt};
        }
      } else if (!className || *className != "allow") {
        return {kAuthorizationDenied, std::nullopt};
      }
    }
    obtained.push_back({item.name, 0});
  }
  for (const AuthorizationItem& item : obtained) {
    holder->second.insert(item.name);
  }
  return {kAuthorizationSuccess, std::move(obtained)};
}

AuthorizationExternalFormResult AuthorizationRightTable::makeExternalForm(
    AuthorizationReference reference) const {
  AuthorizationExternalFormResult result;
  if (!live_.contains(reference.identifier)) {
    result.status = kAuthorizationInvalidReference;
    return result;
  }
  for (std::size_t index = 0; index < 8; ++index) {
    result.bytes[index] = static_cast<std::uint8_t>(reference.identifier >> (8 * index));
  }
  std::copy(kExternalFormTag.begin(), kExternalFormTag.end(), result.bytes.begin() + 8);
  return result;
}

AuthorizationReferenceResult AuthorizationRightTable::createFromExternalForm(
    std::span<const std::uint8_t> externalForm) const {
  if (externalForm.size() != kAuthorizationExternalFormBytes ||
      !std::equal(kExternalFormTag.begin(), kExternalFormTag.end(), externalForm.begin() + 8)) {
    return {kAuthorizationInvalidReference, std::nullopt};
  }
  std::uint64_t identifier = 0;
  for (std::size_t index = 0; index < 8; ++index) {
    identifier |= static_cast<std::uint64_t>(externalForm[index]) << (8 * index);
  }
  if (!live_.contains(identifier)) {
    return {kAuthorizationInvalidReference, std::nullopt};
  }
  return {kAuthorizationSuccess, AuthorizationReference{identifier}};
}

void AuthorizationRightTable::free(AuthorizationReference reference) {
  live_.erase(reference.identifier);
}

bool AuthorizationRightTable::holds(AuthorizationReference reference, std::string_view name) const {
  auto holder = live_.find(reference.identifier);
  return holder != live_.end() && holder->second.contains(name);
}

}  // namespace lumaro::platform
