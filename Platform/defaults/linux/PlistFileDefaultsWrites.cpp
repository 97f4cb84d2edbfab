#include "Platform/defaults/linux/PlistFileDefaultsWrites.h"

#include <utility>

namespace lumaro::platform {

PlistFileDefaultsBackend::PendingChanges PlistFileDefaultsBackend::PendingChanges::followedBy(
    PendingChanges newer) && {
  if (newer.replaced) {
    return newer;
  }
  for (auto& [key, value] : newer.changes) {
    changes.insert_or_assign(key, std::move(value));
  }
  return std::move(*this);
}

PlistFileDefaultsBackend::PendingChanges PlistFileDefaultsBackend::PendingChanges::replacement(
    std::optional<PropertyListDictionary> values) {
  PendingChanges changes;
  changes.replaced = true;
  changes.exists = values.has_value();
  changes.base = std::move(values).value_or(PropertyListDictionary{});
  return changes;
}

std::optional<PlistFileDefaultsBackend::WriteOutcome> PlistFileDefaultsBackend::Writes::write(
    const std::string& name, bool readBack) {
  PendingChanges taken;
  std::uint64_t changeCount = 0;
  {
    std::lock_guard lock(mutex);
    DomainWrites& state = domains[name];
    state.scheduled = false;
    taken = std::exchange(state.pending, {});
    changeCount = state.changeCount;
  }
  if (taken.isEmpty() && !readBack) {
    return std::nullopt;
  }
  WriteOutcome outcome;
  outcome.domain = name;
  outcome.result = merge(name, taken, changeCount, outcome.keptAside);
  if (!outcome.result) {
    std::lock_guard lock(mutex);
    PendingChanges& pending = domains[name].pending;
    pending = std::move(taken).followedBy(std::move(pending));
  }
  return outcome;
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::Writes::merge(
    const std::string& name, const PendingChanges& changes, std::uint64_t changeCount,
    std::optional<DefaultsError>& keptAside) {
  if (!isUsableDomainName(name)) {
    return {};
  }
  const bool dirty = !changes.isEmpty();
  const bool removal = changes.replaced && !changes.exists && changes.changes.empty();
  auto lock = folder.lock(name, dirty && !removal);
  if (!lock) {
    return unexpected(lock.error());
  }
  // Seen before the file is read: a change after it is noticed as another version.
  auto identity = folder.identity(name);
  // Start from what is on disk now (another process may have written since), unless this
  // process replaced the whole domain.
  PropertyListDictionary merged;
  bool exists = false;
  if (changes.replaced) {
    merged = changes.base;
  } else {
    auto contents = folder.read(name);
    if (!contents) {
      return unexpected(contents.error());
    }
    keptAside = std::move(contents->keptAside);
    merged = std::move(contents->values);
    exists = contents->exists;
  }
  for (const auto& [key, value] : changes.changes) {
    if (value) {
      merged.insert_or_assign(key, *value);
    } else if (auto theirs = merged.find(key); theirs != merged.end()) {
      merged.erase(theirs);
    }
  }
  if (dirty) {
    auto done = removal ? folder.remove(name) : folder.write(name, merged);
    if (!done) {
      return unexpected(done.error());
    }
    exists = !removal;
    identity = folder.identity(name);
  }
  std::lock_guard guard(mutex);
  DomainWrites& state = domains[name];
  state.writtenThrough = changeCount;
  state.latest = WrittenVersion{FileVersion{++looks, identity},
                                std::make_shared<const PropertyListDictionary>(std::move(merged)),
                                exists, changeCount, keptAside.has_value()};
  return {};
}

}  // namespace lumaro::platform
