#pragma once

// A user-defaults backend that passes every call on to another backend, except the writes of
// the keys a test has given a fault: such a write is dropped (the stored value stays), replaced
// by another value, or replaced by bytes that no JSON decoder reads. Reads, removals and
// whole-domain calls always pass.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/Bytes.h"
#include "Platform/defaults/DefaultsBackend.h"

namespace lumaro::test {

class FaultyDefaultsBackend final : public platform::DefaultsBackend {
 public:
  // `inner` outlives this backend.
  explicit FaultyDefaultsBackend(platform::DefaultsBackend& inner) : inner_(inner) {}

  // From now on, writes of the key change nothing.
  void dropWrites(std::string key) { faults_[std::move(key)] = std::nullopt; }
  // From now on, writes of the key store `other` instead.
  void keepValue(std::string key, platform::PropertyList other) {
    faults_[std::move(key)] = std::move(other);
  }
  // From now on, writes of the key store data that is not JSON.
  void storeUndecodable(std::string key) {
    faults_[std::move(key)] = platform::PropertyList(bytesOf("\xff not json"));
  }
  // Writes of the key pass again.
  void heal(std::string_view key) {
    if (auto found = faults_.find(key); found != faults_.end()) {
      faults_.erase(found);
    }
  }

  std::optional<platform::PropertyList> value(std::string_view domain,
                                              std::string_view key) override {
    return inner_.value(domain, key);
  }
  void setValue(std::string_view domain, std::string_view key,
                platform::PropertyList value) override {
    auto fault = faults_.find(key);
    if (fault == faults_.end()) {
      inner_.setValue(domain, key, std::move(value));
    } else if (fault->second) {
      inner_.setValue(domain, key, *fault->second);
    }
  }
  void removeValue(std::string_view domain, std::string_view key) override {
    inner_.removeValue(domain, key);
  }
  std::optional<platform::PropertyListDictionary> domain(std::string_view name) override {
    return inner_.domain(name);
  }
  void setDomain(std::string_view name, platform::PropertyListDictionary values) override {
    inner_.setDomain(name, std::move(values));
  }
  void removeDomain(std::string_view name) override { inner_.removeDomain(name); }
  Expected<void, platform::DefaultsError> synchronize(std::string_view name) override {
    return inner_.synchronize(name);
  }
  std::optional<platform::DefaultsError> loadError(std::string_view name) override {
    return inner_.loadError(name);
  }

 private:
  platform::DefaultsBackend& inner_;
  // Per key: the value its writes store instead, none to drop them.
  std::map<std::string, std::optional<platform::PropertyList>, std::less<>> faults_;
};

}  // namespace lumaro::test
