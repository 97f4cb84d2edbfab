#include "k4t4tK4HCIService/PersistedHCIState.h"

#include "Platform/defaults/PropertyList.h"
#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::hci {

namespace {

using platform::PropertyList;
using platform::PropertyListDictionary;

// A field's value: absent when the key is missing; false when it is there but of another kind.
template <class T>
bool readField(const PropertyListDictionary& dictionary, std::string_view key,
               std::optional<T>& field) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) {
    return true;
  }
  const auto* value = std::get_if<T>(&found->second.value());
  if (value == nullptr) {
    return false;
  }
  field = *value;
  return true;
}

}  // namespace

Bytes encodePersistedHCIState(const PersistedHCIState& state) {
  PropertyListDictionary dictionary{{"active", state.active},
                                    {"originalPlistPresent", state.originalPlistPresent}};
  if (state.originalPlistData) {
    dictionary.emplace("originalPlistData", *state.originalPlistData);
  }
  if (state.originalAuthorizationRightPresent) {
    dictionary.emplace("originalAuthorizationRightPresent",
                       *state.originalAuthorizationRightPresent);
  }
  if (state.originalAuthorizationRightData) {
    dictionary.emplace("originalAuthorizationRightData", *state.originalAuthorizationRightData);
  }
  if (state.authorizationRestored) {
    dictionary.emplace("authorizationRestored", *state.authorizationRestored);
  }
  return platform::propertyListBinary(PropertyList(std::move(dictionary)));
}

std::optional<PersistedHCIState> decodePersistedHCIState(std::span<const std::uint8_t> bytes) {
  auto parsed = platform::parsePropertyList(bytes);
  if (!parsed || !parsed->isDictionary()) {
    return std::nullopt;
  }
  const auto& dictionary = *parsed->dictionaryIfAny();
  std::optional<bool> active;
  std::optional<bool> originalPlistPresent;
  PersistedHCIState state;
  bool wellFormed = readField(dictionary, "active", active) &&
                    readField(dictionary, "originalPlistPresent", originalPlistPresent) &&
                    readField(dictionary, "originalPlistData", state.originalPlistData) &&
                    readField(dictionary, "originalAuthorizationRightPresent",
                              state.originalAuthorizationRightPresent) &&
                    readField(dictionary, "originalAuthorizationRightData",
                              state.originalAuthorizationRightData) &&
                    readField(dictionary, "authorizationRestored", state.authorizationRestored);
  if (!wellFormed || !active || !originalPlistPresent) {
    return std::nullopt;
  }
  state.active = *active;
  state.originalPlistPresent = *originalPlistPresent;
  return state;
}

}  // namespace lumaro::hci
