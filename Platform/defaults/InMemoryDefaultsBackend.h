#pragma once

// User-defaults domains held in memory only: for tests and for suites that must leave no
// trace. synchronize() succeeds unless a test has told it to fail, and then reports the
// failure as a save's. Main queue only.

#include <map>
#include <string>

#include "Platform/defaults/DefaultsBackend.h"

namespace lumaro::platform {

class InMemoryDefaultsBackend final : public DefaultsBackend {
 public:
  std::optional<PropertyList> value(std::string_view domain, std::string_view key) override;
  void setValue(std::string_view domain, std::string_view key, PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  std::optional<PropertyListDictionary> domain(std::string_view name) override;
  void setDomain(std::string_view name, PropertyListDictionary values) override;
  void removeDomain(std::string_view name) override;
  Expected<void, DefaultsError> synchronize(std::string_view name) override;
  std::optional<DefaultsError> loadError(std::string_view name) override;

  // Test control: every synchronize() fails with this error until cleared with nullopt.
  void failSynchronize(std::optional<DefaultsError> error) {
    synchronizeFailure_ = std::move(error);
  }

 private:
  std::map<std::string, PropertyListDictionary, std::less<>> domains_;
  std::optional<DefaultsError> synchronizeFailure_;
};

}  // namespace lumaro::platform
