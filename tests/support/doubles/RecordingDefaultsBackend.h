#pragma once

// A user-defaults backend that passes every call on to another backend and records the keys it
// was asked to read, write or remove, in order ("read gainDB", "write showDockIcon",
// "remove macMicrophoneShortcut"); whole-domain calls are recorded by domain name.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/DefaultsBackend.h"

namespace lumaro::test {

class RecordingDefaultsBackend final : public platform::DefaultsBackend {
 public:
  // `inner` outlives this backend.
  explicit RecordingDefaultsBackend(platform::DefaultsBackend& inner) : inner_(inner) {}

  const std::vector<std::string>& operations() const { return operations_; }
  void clear() { operations_.clear(); }

  std::optional<platform::PropertyList> value(std::string_view domain,
                                              std::string_view key) override {
    record("read", key);
    return inner_.value(domain, key);
  }
  void setValue(std::string_view domain, std::string_view key,
                platform::PropertyList value) override {
    record("write", key);
    inner_.setValue(domain, key, std::move(value));
  }
  void removeValue(std::string_view domain, std::string_view key) override {
    record("remove", key);
    inner_.removeValue(domain, key);
  }
  std::optional<platform::PropertyListDictionary> domain(std::string_view name) override {
    record("read domain", name);
    return inner_.domain(name);
  }
  void setDomain(std::string_view name, platform::PropertyListDictionary values) override {
    record("write domain", name);
    inner_.setDomain(name, std::move(values));
  }
  void removeDomain(std::string_view name) override {
    record("remove domain", name);
    inner_.removeDomain(name);
  }
  Expected<void, platform::DefaultsError> synchronize(std::string_view name) override {
    record("synchronize", name);
    return inner_.synchronize(name);
  }
  std::optional<platform::DefaultsError> loadError(std::string_view name) override {
    return inner_.loadError(name);
  }

 private:
  void record(std::string_view operation, std::string_view subject) {
    operations_.push_back(std::string(operation) + " " + std::string(subject));
  }

  platform::DefaultsBackend& inner_;
  std::vector<std::string> operations_;
};

}  // namespace lumaro::test
