// The configuration store's part over the authorization rights database: reading the
// PacketLogger right, installing the helper's temporary right and putting the original back.

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Platform/defaults/PropertyListXml.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"

namespace lumaro::hci {

namespace {

using platform::AuthorizationReference;
using platform::PropertyList;
using platform::PropertyListDictionary;

Unexpected<HCIStoreError> rightFailure(HCIServiceErrorKind kind, std::int32_t status = 0) {
  return unexpected(HCIStoreError(HCIServiceError{kind, status}));
}

// A stored definition's dictionary; a parse failure is the platform's error.
Expected<PropertyList, HCIStoreError> parsedDefinition(const Bytes& bytes) {
  auto parsed = platform::parsePropertyList(bytes);
  if (!parsed) {
    return unexpected(HCIStoreError(propertyListReadError()));
  }
  return std::move(*parsed);
}

// Frees the reference on every road out of a change of the database.
class ReferenceGuard {
 public:
  ReferenceGuard(platform::AuthorizationRights& rights, AuthorizationReference reference)
      : rights_(rights), reference_(reference) {}
  ReferenceGuard(const ReferenceGuard&) = delete;
  ReferenceGuard& operator=(const ReferenceGuard&) = delete;
  ~ReferenceGuard() { rights_.free(reference_); }

 private:
  platform::AuthorizationRights& rights_;
  AuthorizationReference reference_;
};

}  // namespace

std::string HCIConfigurationStore::temporaryRightDescription(
    const std::vector<std::string>& languages) {
  if (!languages.empty() && languages.front().starts_with("zh")) {
    return "允许k4t4t在本次会话读取 Chromecast 遥控器按键。";
  }
  return "Allow k4t4t to read your Chromecast remote buttons during this session.";
}

Expected<AuthorizationReference, HCIStoreError> HCIConfigurationStore::createReference() {
  auto created = rights_.create();
  if (created.status != platform::kAuthorizationSuccess || !created.reference) {
    return rightFailure(HCIServiceErrorKind::authorizationCreate, created.status);
  }
  return *created.reference;
}

Expected<std::optional<Bytes>, HCIStoreError> HCIConfigurationStore::readAuthorizationRight() {
  auto lookup = rights_.rightGet(packetLoggerRightName);
  if (lookup.status == platform::kAuthorizationDenied) {
    return std::optional<Bytes>();
  }
  if (lookup.status != platform::kAuthorizationSuccess || !lookup.definition) {
    return rightFailure(HCIServiceErrorKind::authorizationRightLookup, lookup.status);
  }
  Bytes bytes = platform::propertyListBinary(PropertyList(std::move(*lookup.definition)));
  if (bytes.empty()) {
    return rightFailure(HCIServiceErrorKind::stateCorrupt);
  }
  return std::optional<Bytes>(std::move(bytes));
}

HCIConfigurationStore::Result HCIConfigurationStore::writeAuthorizationRight(
    const PropertyListDictionary& definition, const std::optional<std::string>& description) {
  auto reference = createReference();
  if (!reference) {
    return unexpected(reference.error());
  }
  ReferenceGuard guard(rights_, *reference);
  auto status = rights_.rightSet(*reference, packetLoggerRightName, definition, description);
  if (status != platform::kAuthorizationSuccess) {
    return rightFailure(HCIServiceErrorKind::authorizationRightWrite, status);
  }
  return {};
}

HCIConfigurationStore::Result
HCIConfigurationStore::writeTemporaryPacketLoggerAuthorizationRight() {
  if (!settings_.clientRequirement) {
    return rightFailure(HCIServiceErrorKind::conflictingConfiguration);
  }
  PropertyListDictionary definition{
      {"class", "user"},
      {"group", "admin"},
      {"authenticate-user", true},
      {"allow-root", true},
      {"shared", false},
      {"timeout", 0},
      {"identifier", AppleRemoteHCIConstants::expectedClientIdentifier},
      {"requirement", *settings_.clientRequirement},
  };
  return writeAuthorizationRight(definition,
                                 temporaryRightDescription(settings_.preferredLanguages));
}

HCIConfigurationStore::Result HCIConfigurationStore::restoreAuthorizationRight(
    const PersistedHCIState& state) {
  if (state.authorizationRestored.value_or(false) || !state.originalAuthorizationRightPresent) {
    return {};
  }
  auto current = readAuthorizationRight();
  if (!current) {
    return unexpected(current.error());
  }
  const std::optional<Bytes>& original = state.originalAuthorizationRightData;
  if (*current == original) {
    return {};
  }
  if (!*current) {
    // Someone removed the right meanwhile.
    return rightFailure(HCIServiceErrorKind::conflictingConfiguration);
  }
  auto currentDefinition = parsedDefinition(**current);
  if (!currentDefinition) {
    return unexpected(currentDefinition.error());
  }
  if (original) {
    auto originalDefinition = parsedDefinition(*original);
    if (!originalDefinition) {
      return unexpected(originalDefinition.error());
    }
    if (currentDefinition->isDictionary() && originalDefinition->isDictionary() &&
        platform::isEqualPropertyListObject(*currentDefinition, *originalDefinition)) {
      return {};
    }
  }
  // Only the helper's own temporary right is replaced; anyone else's is left alone.
  const auto* definition = currentDefinition->dictionaryIfAny();
  if (definition == nullptr) {
    return rightFailure(HCIServiceErrorKind::conflictingConfiguration);
  }
  auto identifier = definition->find("identifier");
  const auto* identifierText = identifier != definition->end()
                                   ? std::get_if<std::string>(&identifier->second.value())
                                   : nullptr;
  if (identifierText == nullptr ||
      (*identifierText != AppleRemoteHCIConstants::expectedClientIdentifier &&
       *identifierText != AppleRemoteHCIConstants::machServiceName)) {
    return rightFailure(HCIServiceErrorKind::conflictingConfiguration);
  }

  if (*state.originalAuthorizationRightPresent) {
    if (!original) {
      return rightFailure(HCIServiceErrorKind::stateCorrupt);
    }
    auto originalDefinition = parsedDefinition(*original);
    if (!originalDefinition) {
      return unexpected(originalDefinition.error());
    }
    const auto* originalRule = originalDefinition->dictionaryIfAny();
    if (originalRule == nullptr) {
      return rightFailure(HCIServiceErrorKind::stateCorrupt);
    }
    return writeAuthorizationRight(*originalRule, std::nullopt);
  }
  auto reference = createReference();
  if (!reference) {
    return unexpected(reference.error());
  }
  ReferenceGuard guard(rights_, *reference);
  auto status = rights_.rightRemove(*reference, packetLoggerRightName);
  if (status != platform::kAuthorizationSuccess && status != platform::kAuthorizationDenied) {
    return rightFailure(HCIServiceErrorKind::authorizationRightWrite, status);
  }
  return {};
}

}  // namespace lumaro::hci
