#include "Platform/defaults/InMemoryDefaultsBackend.h"

namespace lumaro::platform {

std::optional<PropertyList> InMemoryDefaultsBackend::value(std::string_view domain,
                                                           std::string_view key) {
  auto found = domains_.find(domain);
  if (found == domains_.end()) {
    return std::nullopt;
  }
  auto entry = found->second.find(key);
  if (entry == found->second.end()) {
    return std::nullopt;
  }
  return entry->second;
}

void InMemoryDefaultsBackend::setValue(std::string_view domain, std::string_view key,
                                       PropertyList value) {
  auto found = domains_.find(domain);
  if (found == domains_.end()) {
    found = domains_.emplace(std::string(domain), PropertyListDictionary{}).first;
  }
  found->second.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryDefaultsBackend::removeValue(std::string_view domain, std::string_view key) {
  auto found = domains_.find(domain);
  if (found == domains_.end()) {
    return;
  }
  auto entry = found->second.find(key);
  if (entry != found->second.end()) {
    found->second.erase(entry);
  }
}

std::optional<PropertyListDictionary> InMemoryDefaultsBackend::domain(std::string_view name) {
  auto found = domains_.find(name);
  if (found == domains_.end()) {
    return std::nullopt;
  }
  return found->second;
}

void InMemoryDefaultsBackend::setDomain(std::string_view name, PropertyListDictionary values) {
  auto found = domains_.find(name);
  if (found == domains_.end()) {
    domains_.emplace(std::string(name), std::move(values));
  } else {
    found->second = std::move(values);
  }
}

void InMemoryDefaultsBackend::removeDomain(std::string_view name) {
  auto found = domains_.find(name);
  if (found != domains_.end()) {
    domains_.erase(found);
  }
}

Expected<void, DefaultsError> InMemoryDefaultsBackend::synchronize(std::string_view name) {
  if (synchronizeFailure_) {
    DefaultsError error = *synchronizeFailure_;
    error.domain = std::string(name);
    reportFailure(DefaultsOperation::save, error);
    return unexpected(std::move(error));
  }
  return {};
}

std::optional<DefaultsError> InMemoryDefaultsBackend::loadError(std::string_view) {
  return std::nullopt;
}

}  // namespace lumaro::platform
