#pragma once

// Where user-defaults domains live: the storage under UserDefaults, one per process, shared by
// the standard defaults and every suite made from it. Backends: InMemoryDefaultsBackend and,
// on Linux, PlistFileDefaultsBackend. Main queue only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Signal.h"
#include "Foundation/SystemError.h"
#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

enum class DefaultsErrorKind {
  unreadableFile,  // the domain's file could not be read as one (unparsable, too large, or not a
                   // regular file); it was kept aside, or left in place
  readFailed,      // the domain's file could not be read
  writeFailed,     // the domain's file could not be written or removed
  lockFailed,      // the preferences folder could not be locked
};

struct DefaultsError {
  DefaultsErrorKind kind = DefaultsErrorKind::writeFailed;
  std::string domain;
  // The failing file operation, when there is one: its errno in the POSIX domain, with the step
  // and the file in its text.
  std::optional<SystemError> failure;
  // unreadableFile: where the unreadable file was moved (empty when it was left in place or
  // could not be moved).
  std::filesystem::path keptAsidePath;

  std::string description() const;
  friend bool operator==(const DefaultsError&, const DefaultsError&) = default;
};

// What a backend was doing when its storage failed it: loading a domain (whose values then
// start empty, or as far as they could be read) or saving one (whose changes stay in memory).
enum class DefaultsOperation { load, save };

struct DefaultsFailure {
  DefaultsOperation operation = DefaultsOperation::save;
  DefaultsError error;
  // A load of a domain this process already held: its values were kept, not started over, and
  // where the file was kept aside they are written back in its place.
  bool valuesKept = false;
  friend bool operator==(const DefaultsFailure&, const DefaultsFailure&) = default;
};

// The keys of a domain that another process changed, as this process took the change in.
struct DefaultsExternalChange {
  std::string domain;
  // In order; each key that now holds another value, a value where it held none, or none.
  std::vector<std::string> keys;
  friend bool operator==(const DefaultsExternalChange&, const DefaultsExternalChange&) = default;
};

// True for a name that can name a domain: not empty, at most 200 bytes, not "." or "..", no
// "/" and no NUL, so that "<name>.plist" is exactly one file inside the preferences folder.
bool isUsableDomainName(std::string_view name);

class DefaultsBackend {
 public:
  virtual ~DefaultsBackend() = default;

  // Every operation takes a domain name that passes isUsableDomainName(); callers check.

  virtual std::optional<PropertyList> value(std::string_view domain, std::string_view key) = 0;
  // Memory changes at once; the change reaches storage promptly or at synchronize().
  virtual void setValue(std::string_view domain, std::string_view key, PropertyList value) = 0;
  // Removes the key as memory holds it: a key memory does not hold (never there, or written by
  // another process since memory last took the storage in) is left as it is, in storage too.
  virtual void removeValue(std::string_view domain, std::string_view key) = 0;

  // The whole domain; absent when the domain does not exist (never written, or removed).
  virtual std::optional<PropertyListDictionary> domain(std::string_view name) = 0;
  // Replaces the whole domain (it exists afterwards, also when `values` is empty).
  virtual void setDomain(std::string_view name, PropertyListDictionary values) = 0;
  virtual void removeDomain(std::string_view name) = 0;

  // Writes the domain's changes to storage now; the error says why they could not be.
  virtual Expected<void, DefaultsError> synchronize(std::string_view name) = 0;

  // The problem met when the domain was loaded (for example a file kept aside), if any.
  virtual std::optional<DefaultsError> loadError(std::string_view name) = 0;

  // Every failure of the storage as the backend meets it, on the main queue: a load that could
  // not read a domain or kept its file aside, and a save that could not write or remove it,
  // whether the save was the backend's own or a synchronize() whose caller hears of it too.
  [[nodiscard]] lumaro::Subscription observeFailures(
      std::function<void(const DefaultsFailure&)> observer) const {
    return failures_.connect(std::move(observer));
  }

  // Every change that another process sharing the storage made to a domain this process holds,
  // on the main queue, once the backend has taken it in: reads give the new values from then on.
  // A backend that shares its storage takes such a change in before it reads the domain, and
  // when a write of its own has merged with it. While a change is announced, a write that only
  // repeats the value a key now holds (or removes a key that holds none) changes nothing, so an
  // observer that stores what it is told does not write the other process's values back as this
  // process's later changes.
  [[nodiscard]] lumaro::Subscription observeExternalChanges(
      std::function<void(const DefaultsExternalChange&)> observer) const {
    return externalChanges_.connect(std::move(observer));
  }

 protected:
  void reportFailure(DefaultsOperation operation, const DefaultsError& error,
                     bool valuesKept = false) const {
    failures_.emit(DefaultsFailure{operation, error, valuesKept});
  }
  void reportExternalChange(const DefaultsExternalChange& change) const {
    externalChanges_.emit(change);
  }

 private:
  mutable lumaro::Signal<DefaultsFailure> failures_;
  mutable lumaro::Signal<DefaultsExternalChange> externalChanges_;
};

}  // namespace lumaro::platform
