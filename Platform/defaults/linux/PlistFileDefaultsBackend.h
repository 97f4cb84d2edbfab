#pragma once

// User-defaults domains as XML property-list files "<domain>.plist" in the preferences folder.
// A change updates memory at once and reaches the file after a short coalescing delay on the
// main queue (at once when no queue is given); synchronize() writes now. Several processes
// may share a domain: under the folder's exclusive lock each re-reads the file and lays only
// the keys it changed over it, so no process erases another's writes and, for one key, the
// later write wins. A file that cannot be parsed is kept aside and the domain starts empty,
// with loadError() saying so. Every failure to read or write goes to observeFailures(); a
// failed write keeps the changes for the next. Main queue only; pending changes are written on
// destruction.

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Platform/defaults/DefaultsBackend.h"
#include "Platform/defaults/linux/PreferencesFolder.h"

namespace lumaro::platform {

class PlistFileDefaultsBackend final : public DefaultsBackend {
 public:
  static constexpr Duration kCoalescingDelay = fromMilliseconds(250);

  // `writer` and `queue` outlive the backend. Without a queue every change is written at once.
  PlistFileDefaultsBackend(std::filesystem::path preferencesFolder, FileWriter& writer,
                           MainQueue* queue = nullptr, Duration delay = kCoalescingDelay);
  PlistFileDefaultsBackend(const PlistFileDefaultsBackend&) = delete;
  PlistFileDefaultsBackend& operator=(const PlistFileDefaultsBackend&) = delete;
  ~PlistFileDefaultsBackend() override;

  std::optional<PropertyList> value(std::string_view domain, std::string_view key) override;
  void setValue(std::string_view domain, std::string_view key, PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  std::optional<PropertyListDictionary> domain(std::string_view name) override;
  void setDomain(std::string_view name, PropertyListDictionary values) override;
  void removeDomain(std::string_view name) override;
  Expected<void, DefaultsError> synchronize(std::string_view name) override;
  std::optional<DefaultsError> loadError(std::string_view name) override;

  std::filesystem::path fileFor(std::string_view domain) const { return folder_.fileFor(domain); }

 private:
  struct Domain {
    bool loaded = false;
    bool exists = false;
    PropertyListDictionary values;
    // Keys set or removed here since the last write; their values (or absence) win the merge.
    std::set<std::string, std::less<>> changedKeys;
    // The whole domain was replaced or removed here: the file becomes exactly `values`.
    bool replaced = false;
    std::optional<DefaultsError> loadError;
    TimerSlot pendingWrite;

    bool isDirty() const { return replaced || !changedKeys.empty(); }
  };

  Domain& loadedDomain(std::string_view name);
  void changed(std::string_view name, Domain& domain);
  // Writes the domain's changes over the file's latest contents; a failure is reported.
  Expected<void, DefaultsError> write(std::string_view name, Domain& domain);
  Expected<void, DefaultsError> merge(std::string_view name, Domain& domain);

  PreferencesFolder folder_;
  MainQueue* queue_;
  Duration delay_;
  std::map<std::string, Domain, std::less<>> domains_;
};

}  // namespace lumaro::platform
