#pragma once

// The write side of PlistFileDefaultsBackend, shared by its files: the pending changes of every
// domain, the writes that lay them over the files, and the versions of the files they left.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"

namespace lumaro::platform {

// The pending changes of every domain, the folder they are written through, and what the writes
// left: what the main queue and the write queue share. The mutex guards everything but `folder`
// and is never held across a file operation, so a change on the main queue never waits for the
// disk; `folder` is used by one write at a time (on the write queue, or on the main queue
// without one).
struct PlistFileDefaultsBackend::Writes {
  Writes(std::filesystem::path path, FileWriter& writer) : folder(std::move(path), writer) {}

  // The file a write (or read-back) left, kept until the main queue takes it in.
  struct WrittenVersion {
    FileVersion version;
    std::shared_ptr<const PropertyListDictionary> values;
    bool exists = false;
    // The file holds this process's changes up to this number.
    std::uint64_t writtenThrough = 0;
    // The file met was unreadable and was kept aside: this one holds only the changes.
    bool partial = false;
  };
  struct DomainWrites {
    PendingChanges pending;
    std::uint64_t changeCount = 0;
    bool scheduled = false;  // a write of the domain is scheduled and has not yet taken them
    // The file holds this process's changes up to this number.
    std::uint64_t writtenThrough = 0;
    std::optional<WrittenVersion> latest;
  };
  struct Look {
    std::uint64_t order = 0;
    std::uint64_t writtenThrough = 0;
  };

  // A look at the domain's file, taken under the folder's lock, so the looks of the main queue
  // and of the writes are ordered as the versions of the file they saw.
  Look look(std::string_view name) {
    std::lock_guard lock(mutex);
    return Look{++looks, domains[std::string(name)].writtenThrough};
  }

  // Writes the domain's pending changes over the file's latest contents. Without changes it
  // only reads the file back when `readBack` asks for it (a synchronize), and else does nothing.
  // Failed changes go back in front of the changes made meanwhile.
  std::optional<WriteOutcome> write(const std::string& name, bool readBack);
  // Lays `changes`, this process's changes up to `changeCount`, over the file under the folder's
  // lock, and keeps the version of the file it leaves as the domain's `latest`.
  Expected<void, DefaultsError> merge(const std::string& name, const PendingChanges& changes,
                                      std::uint64_t changeCount,
                                      std::optional<DefaultsError>& keptAside);

  std::mutex mutex;
  std::map<std::string, DomainWrites, std::less<>> domains;
  std::uint64_t looks = 0;
  PreferencesFolder folder;
};

}  // namespace lumaro::platform
