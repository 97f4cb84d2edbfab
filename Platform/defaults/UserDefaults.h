#pragma once

// The user defaults of one domain (the application's, or a named suite): typed values under
// string keys with the platform's typed reads, plus whole-domain operations by name. A thin
// view over the process's DefaultsBackend, which must outlive it. Main queue only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/DefaultsBackend.h"
#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

class UserDefaults final {
 public:
  // The standard defaults of the application, over the domain named `applicationDomain`
  // (the bundle identifier). The name must be usable (isUsableDomainName).
  UserDefaults(DefaultsBackend& backend, std::string applicationDomain);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // A defaults object over the suite `suiteName` in the same backend; null when refused: an
  // unusable name, "NSGlobalDomain", or the application's own domain.
  std::unique_ptr<UserDefaults> makeSuite(std::string_view suiteName) const;

  const std::string& domainName() const { return domain_; }

  std::optional<PropertyList> object(std::string_view key) const;
  void set(std::string_view key, PropertyList value);
  void remove(std::string_view key);
  // Every key and value of this domain.
  PropertyListDictionary dictionaryRepresentation() const;

  // A value that is costly to produce and changes often (a record that grows with every event):
  // `value` is asked for it only when it is needed, and what it answers is then set as by set()
  // (nothing: the key is left as it is). It is needed when the key or the whole domain is read,
  // when the domain is synchronized or replaced, and at storeDeferredValues(); setting or
  // removing the key drops it. A later deferral of the key replaces the earlier one. Whoever
  // defers a value stores it (storeDeferredValues) before `value` can no longer answer.
  using DeferredValue = std::function<std::optional<PropertyList>()>;
  void setDeferred(std::string_view key, DeferredValue value);
  // Sets every deferred value now.
  void storeDeferredValues() const;
  bool hasDeferredValues() const { return !deferred_.empty(); }

  // Typed reads; see PropertyList for the conversions.
  std::optional<Bytes> data(std::string_view key) const;  // data values only
  std::optional<std::string> string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  double real(std::string_view key) const;
  std::optional<std::uint64_t> unsignedInteger(std::string_view key) const;  // numbers only
  std::optional<Date> date(std::string_view key) const;                      // dates only
  std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
  std::optional<PropertyListArray> array(std::string_view key) const;
  std::optional<PropertyListDictionary> dictionary(std::string_view key) const;

  // Writes this domain's changes to storage now. Callers that must know a value is stored
  // before they act call this and check the result.
  Expected<void, DefaultsError> synchronize();
  // The problem met when this domain was loaded (a file kept aside, an unreadable file).
  std::optional<DefaultsError> loadError() const;

  // The keys of this domain that another process changed, in order, once this process has
  // taken the change in (DefaultsBackend::observeExternalChanges): at its next read of the
  // domain, or when its next write has merged with the file.
  [[nodiscard]] lumaro::Subscription observeExternalChanges(
      std::function<void(const std::vector<std::string>& keys)> observer) const;

  // Whole persistent domains by name (any usable name, this one included). An unusable name
  // reads as absent and is never written.
  std::optional<PropertyListDictionary> persistentDomain(std::string_view name) const;
  void setPersistentDomain(PropertyListDictionary values, std::string_view name);
  void removePersistentDomain(std::string_view name);

 private:
  UserDefaults(DefaultsBackend& backend, std::string domain, std::string applicationDomain);

  // Sets the deferred value of `key`, if there is one.
  void storeDeferredValue(std::string_view key) const;

  DefaultsBackend& backend_;
  std::string domain_;
  std::string applicationDomain_;
  // Taken out when stored, so reads stay const.
  mutable std::map<std::string, DeferredValue, std::less<>> deferred_;
};

}  // namespace lumaro::platform
