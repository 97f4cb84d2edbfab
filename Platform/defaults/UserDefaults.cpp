#include "Platform/defaults/UserDefaults.h"

#include <cstring>

namespace lumaro::platform {

std::string DefaultsError::description() const {
  std::string text;
  switch (kind) {
    case DefaultsErrorKind::unreadableFile:
      text = "unreadable file";
      break;
    case DefaultsErrorKind::readFailed:
      text = "read failed";
      break;
    case DefaultsErrorKind::writeFailed:
      text = "write failed";
      break;
    case DefaultsErrorKind::lockFailed:
      text = "lock failed";
      break;
  }
  text += " domain=" + domain;
  if (failure) {
    text += " (" + failure->text + ")";
  }
  if (!keptAsidePath.empty()) {
    text += " kept_aside=" + keptAsidePath.string();
  }
  return text;
}

bool isUsableDomainName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") {
    return false;
  }
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

UserDefaults::UserDefaults(DefaultsBackend& backend, std::string applicationDomain)
    : UserDefaults(backend, applicationDomain, applicationDomain) {}

UserDefaults::UserDefaults(DefaultsBackend& backend, std::string domain,
                           std::string applicationDomain)
    : backend_(backend),
      domain_(std::move(domain)),
      applicationDomain_(std::move(applicationDomain)) {}

std::unique_ptr<UserDefaults> UserDefaults::makeSuite(std::string_view suiteName) const {
  if (!isUsableDomainName(suiteName) || suiteName == "NSGlobalDomain" ||
      suiteName == applicationDomain_) {
    return nullptr;
  }
  return std::unique_ptr<UserDefaults>(
      new UserDefaults(backend_, std::string(suiteName), applicationDomain_));
}

std::optional<PropertyList> UserDefaults::object(std::string_view key) const {
  storeDeferredValue(key);
  return backend_.value(domain_, key);
}

void UserDefaults::set(std::string_view key, PropertyList value) {
  if (auto deferred = deferred_.find(key); deferred != deferred_.end()) {
    deferred_.erase(deferred);
  }
  backend_.setValue(domain_, key, std::move(value));
}

void UserDefaults::remove(std::string_view key) {
  if (auto deferred = deferred_.find(key); deferred != deferred_.end()) {
    deferred_.erase(deferred);
  }
  backend_.removeValue(domain_, key);
}

PropertyListDictionary UserDefaults::dictionaryRepresentation() const {
  storeDeferredValues();
  return backend_.domain(domain_).value_or(PropertyListDictionary{});
}

void UserDefaults::setDeferred(std::string_view key, DeferredValue value) {
  deferred_.insert_or_assign(std::string(key), std::move(value));
}

void UserDefaults::storeDeferredValues() const {
  while (!deferred_.empty()) {
    storeDeferredValue(deferred_.begin()->first);
  }
}

void UserDefaults::storeDeferredValue(std::string_view key) const {
  auto deferred = deferred_.find(key);
  if (deferred == deferred_.end()) {
    return;
  }
  auto node = deferred_.extract(deferred);
  if (auto value = node.mapped()()) {
    backend_.setValue(domain_, node.key(), std::move(*value));
  }
}

std::optional<Bytes> UserDefaults::data(std::string_view key) const {
  auto value = object(key);
  return value ? value->asData() : std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  auto value = object(key);
  return value ? value->asString() : std::nullopt;
}

bool UserDefaults::boolean(std::string_view key) const {
  auto value = object(key);
  return value && value->asBoolean();
}

std::int64_t UserDefaults::integer(std::string_view key) const {
  auto value = object(key);
  return value ? value->asInteger() : 0;
}

double UserDefaults::real(std::string_view key) const {
  auto value = object(key);
  return value ? value->asReal() : 0;
}

std::optional<std::uint64_t> UserDefaults::unsignedInteger(std::string_view key) const {
  auto value = object(key);
  return value ? value->asUnsignedInteger() : std::nullopt;
}

std::optional<Date> UserDefaults::date(std::string_view key) const {
  auto value = object(key);
  return value ? value->asDate() : std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
  auto value = object(key);
  return value ? value->asStringArray() : std::nullopt;
}

std::optional<PropertyListArray> UserDefaults::array(std::string_view key) const {
  auto value = object(key);
  return value ? value->asArray() : std::nullopt;
}

std::optional<PropertyListDictionary> UserDefaults::dictionary(std::string_view key) const {
  auto value = object(key);
  return value ? value->asDictionary() : std::nullopt;
}

Expected<void, DefaultsError> UserDefaults::synchronize() {
  storeDeferredValues();
  return backend_.synchronize(domain_);
}

std::optional<DefaultsError> UserDefaults::loadError() const {
  return backend_.loadError(domain_);
}

lumaro::Subscription UserDefaults::observeExternalChanges(
    std::function<void(const std::vector<std::string>& keys)> observer) const {
  return backend_.observeExternalChanges(
      [domain = domain_, observer = std::move(observer)](const DefaultsExternalChange& change) {
        if (change.domain == domain) {
          observer(change.keys);
        }
      });
}

std::optional<PropertyListDictionary> UserDefaults::persistentDomain(std::string_view name) const {
  if (!isUsableDomainName(name)) {
    return std::nullopt;
  }
  storeDeferredValues();
  return backend_.domain(name);
}

void UserDefaults::setPersistentDomain(PropertyListDictionary values, std::string_view name) {
  if (isUsableDomainName(name)) {
    storeDeferredValues();
    backend_.setDomain(name, std::move(values));
  }
}

void UserDefaults::removePersistentDomain(std::string_view name) {
  if (isUsableDomainName(name)) {
    storeDeferredValues();
    backend_.removeDomain(name);
  }
}

}  // namespace lumaro::platform
