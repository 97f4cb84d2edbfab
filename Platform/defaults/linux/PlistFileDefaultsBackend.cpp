#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"

#include <mutex>
#include <utility>
#include <vector>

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

// The pending changes of every domain and the folder they are written through: what the main
// queue and the write queue share. The mutex guards `domains` only and is never held across a
// file operation, so a change on the main queue never waits for the disk; `folder` is used by
// one write at a time (on the write queue, or on the main queue without one).
struct PlistFileDefaultsBackend::Writes {
  Writes(std::filesystem::path path, FileWriter& writer) : folder(std::move(path), writer) {}

  struct DomainWrites {
    PendingChanges pending;
    std::uint64_t changeCount = 0;
    bool scheduled = false;  // a write of the domain is scheduled and has not yet taken them
  };

  // Writes the domain's pending changes over the file's latest contents. Without changes it
  // only reads the file back when `readBack` asks for it (a synchronize), and else does nothing.
  // Failed changes go back in front of the changes made meanwhile.
  std::optional<WriteOutcome> write(const std::string& name, bool readBack) {
    PendingChanges taken;
    WriteOutcome outcome;
    outcome.domain = name;
    {
      std::lock_guard lock(mutex);
      DomainWrites& state = domains[name];
      state.scheduled = false;
      taken = std::exchange(state.pending, {});
      outcome.changeCount = state.changeCount;
    }
    if (taken.isEmpty() && !readBack) {
      return std::nullopt;
    }
    merge(name, taken, outcome);
    if (!outcome.values) {
      std::lock_guard lock(mutex);
      PendingChanges& pending = domains[name].pending;
      pending = std::move(taken).followedBy(std::move(pending));
    }
    return outcome;
  }

  void merge(std::string_view name, const PendingChanges& changes, WriteOutcome& outcome) {
    if (!isUsableDomainName(name)) {
      return;
    }
    const bool dirty = !changes.isEmpty();
    const bool removal = changes.replaced && !changes.exists && changes.changes.empty();
    auto lock = folder.lock(name, dirty && !removal);
    if (!lock) {
      outcome.values = unexpected(lock.error());
      return;
    }
    // Start from what is on disk now (another process may have written since), unless this
    // process replaced the whole domain.
    PropertyListDictionary merged;
    if (changes.replaced) {
      merged = changes.base;
    } else {
      auto contents = folder.read(name);
      if (!contents) {
        outcome.values = unexpected(contents.error());
        return;
      }
      outcome.keptAside = std::move(contents->keptAside);
      merged = std::move(contents->values);
      outcome.fileExists = contents->exists;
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
        outcome.values = unexpected(done.error());
        return;
      }
      outcome.fileExists = !removal;
    }
    outcome.removed = removal;
    outcome.values = std::move(merged);
  }

  std::mutex mutex;
  std::map<std::string, DomainWrites, std::less<>> domains;
  PreferencesFolder folder;
};

PlistFileDefaultsBackend::PlistFileDefaultsBackend(std::filesystem::path preferencesFolder,
                                                   FileWriter& writer, UnparsableFile unparsable)
    : folder_(preferencesFolder, writer),
      writes_(std::make_shared<Writes>(std::move(preferencesFolder), writer)) {
  // Loads and writes meet the same files.
  folder_.setUnparsableFile(unparsable);
  writes_->folder.setUnparsableFile(unparsable);
}

PlistFileDefaultsBackend::PlistFileDefaultsBackend(std::filesystem::path preferencesFolder,
                                                   FileWriter& writer, WriteBehind writeBehind,
                                                   UnparsableFile unparsable)
    : PlistFileDefaultsBackend(std::move(preferencesFolder), writer, unparsable) {
  writeBehind_.emplace(writeBehind);
  scope_.emplace(writeBehind.mainQueue);
}

PlistFileDefaultsBackend::~PlistFileDefaultsBackend() {
  if (scope_) {
    scope_->end();
  }
  // Every pending change is written now and waited for; a failure is still reported.
  std::vector<WriteOutcome> outcomes;
  for (auto& [name, domain] : domains_) {
    domain.pendingWrite.cancel();
  }
  const auto writeAll = [this, &outcomes] {
    for (const auto& [name, domain] : domains_) {
      if (auto outcome = writes_->write(name, false)) {
        outcomes.push_back(std::move(*outcome));
      }
    }
  };
  if (writeBehind_ && writeBehind_->writeQueue != nullptr) {
    writeBehind_->writeQueue->sync(writeAll);
  } else {
    writeAll();
  }
  for (auto& outcome : outcomes) {
    (void)apply(std::move(outcome));
  }
}

PlistFileDefaultsBackend::Domain& PlistFileDefaultsBackend::loadedDomain(std::string_view name) {
  auto found = domains_.find(name);
  if (found == domains_.end()) {
    found = domains_.try_emplace(std::string(name)).first;
  }
  Domain& domain = found->second;
  if (domain.loaded || !isUsableDomainName(name)) {
    return domain;
  }
  domain.loaded = true;
  auto lock = folder_.lock(name, false);
  Expected<PreferencesFolder::Contents, DefaultsError> contents = unexpected(DefaultsError{});
  if (lock) {
    contents = folder_.read(name);
  } else {
    contents = unexpected(lock.error());
  }
  if (!contents) {
    domain.loadError = contents.error();
  } else {
    domain.values = std::move(contents->values);
    domain.exists = contents->exists;
    domain.loadError = std::move(contents->keptAside);
  }
  if (domain.loadError) {
    reportFailure(DefaultsOperation::load, *domain.loadError);
  }
  return domain;
}

std::optional<PropertyList> PlistFileDefaultsBackend::value(std::string_view domain,
                                                            std::string_view key) {
  Domain& state = loadedDomain(domain);
  auto found = state.values.find(key);
  if (found == state.values.end()) {
    return std::nullopt;
  }
  return found->second;
}

void PlistFileDefaultsBackend::setValue(std::string_view domain, std::string_view key,
                                        PropertyList value) {
  Domain& state = loadedDomain(domain);
  state.values.insert_or_assign(std::string(key), value);
  state.exists = true;
  changed(domain, state, [&key, &value](PendingChanges& pending) {
    pending.changes.insert_or_assign(std::string(key), std::move(value));
  });
}

void PlistFileDefaultsBackend::removeValue(std::string_view domain, std::string_view key) {
  Domain& state = loadedDomain(domain);
  if (auto found = state.values.find(key); found != state.values.end()) {
    state.values.erase(found);
  }
  changed(domain, state, [&key](PendingChanges& pending) {
    pending.changes.insert_or_assign(std::string(key), std::nullopt);
  });
}

std::optional<PropertyListDictionary> PlistFileDefaultsBackend::domain(std::string_view name) {
  Domain& state = loadedDomain(name);
  if (!state.exists) {
    return std::nullopt;
  }
  return state.values;
}

void PlistFileDefaultsBackend::setDomain(std::string_view name, PropertyListDictionary values) {
  Domain& state = loadedDomain(name);
  state.values = values;
  state.exists = true;
  changed(name, state, [&values](PendingChanges& pending) {
    pending = PendingChanges::replacement(std::move(values));
  });
}

void PlistFileDefaultsBackend::removeDomain(std::string_view name) {
  Domain& state = loadedDomain(name);
  state.values.clear();
  state.exists = false;
  changed(name, state,
          [](PendingChanges& pending) { pending = PendingChanges::replacement(std::nullopt); });
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::synchronize(std::string_view name) {
  // The scheduled write would find nothing left to write.
  loadedDomain(name).pendingWrite.cancel();
  const std::string key(name);
  std::optional<WriteOutcome> outcome;
  const auto write = [this, &key, &outcome] { outcome = writes_->write(key, true); };
  if (writeBehind_ && writeBehind_->writeQueue != nullptr) {
    // Behind every write scheduled before it, so each earlier change is on disk on return.
    writeBehind_->writeQueue->sync(write);
  } else {
    write();
  }
  return apply(std::move(*outcome));
}

std::optional<DefaultsError> PlistFileDefaultsBackend::loadError(std::string_view name) {
  return loadedDomain(name).loadError;
}

template <class Change>
void PlistFileDefaultsBackend::changed(std::string_view name, Domain& domain, Change&& change) {
  ++domain.changeCount;
  bool schedule = false;
  {
    std::lock_guard lock(writes_->mutex);
    auto found = writes_->domains.find(name);
    if (found == writes_->domains.end()) {
      found = writes_->domains.try_emplace(std::string(name)).first;
    }
    Writes::DomainWrites& state = found->second;
    std::forward<Change>(change)(state.pending);
    state.changeCount = domain.changeCount;
    schedule = !std::exchange(state.scheduled, true);
  }
  if (!writeBehind_) {
    if (auto outcome = writes_->write(std::string(name), false)) {
      (void)apply(std::move(*outcome));
    }
    return;
  }
  if (!schedule) {
    return;  // coalesced into the write already scheduled
  }
  // The writes outlive the backend in the queued work; its outcome is taken on the main queue
  // only while the backend lives (its destructor has written and reported what was left).
  auto writeDomain = [writes = writes_, key = std::string(name)] {
    return writes->write(key, false);
  };
  WriteBehind& behind = *writeBehind_;
  if (behind.writeQueue == nullptr) {
    // The slot is the domain's: the write ends with the backend.
    domain.pendingWrite.replace(
        behind.mainQueue.postAfter(behind.delay, [this, writeDomain = std::move(writeDomain)] {
          if (auto outcome = writeDomain()) {
            (void)apply(std::move(*outcome));
          }
        }));
    return;
  }
  auto applyOnMainQueue =
      scope_->hop<WriteOutcome>([this](WriteOutcome outcome) { (void)apply(std::move(outcome)); });
  domain.pendingWrite.replace(behind.writeQueue->postAfter(
      behind.delay,
      [writeDomain = std::move(writeDomain), applyOnMainQueue = std::move(applyOnMainQueue)] {
        if (auto outcome = writeDomain()) {
          applyOnMainQueue(std::move(*outcome));
        }
      }));
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::apply(WriteOutcome outcome) {
  Domain& domain = loadedDomain(outcome.domain);
  if (outcome.keptAside) {
    // What the file held is gone from this domain too: only this process's changes remain.
    domain.loadError = outcome.keptAside;
    reportFailure(DefaultsOperation::load, *outcome.keptAside);
  }
  if (!outcome.values) {
    reportFailure(DefaultsOperation::save, outcome.values.error());
    return unexpected(outcome.values.error());
  }
  // Memory takes what the file holds now (other processes' keys too) only when no change was
  // made here after the write took its changes; a later write brings those.
  if (outcome.changeCount == domain.changeCount) {
    domain.values = std::move(*outcome.values);
    domain.exists = (domain.exists || outcome.fileExists) && !outcome.removed;
  }
  return {};
}

}  // namespace lumaro::platform
