#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"

#include "Platform/defaults/linux/PlistFileDefaultsWrites.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace lumaro::platform {

class PlistFileDefaultsBackend::Operation {
 public:
  explicit Operation(PlistFileDefaultsBackend& backend) : backend_(backend) {
    ++backend_.operations_;
  }
  ~Operation() {
    if (--backend_.operations_ == 0) {
      backend_.announceTakenIn();
    }
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  PlistFileDefaultsBackend& backend_;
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
  ending_ = true;
  if (scope_) {
    scope_->end();
  }
  // Every pending change is written now and waited for; a failure is still reported. A write
  // that failed keeps its changes, and one that found the file unreadable and kept it aside
  // leaves memory to be written back: a second round tries them once more.
  bool leftPending = true;
  for (int round = 0; round < 2 && leftPending; ++round) {
    std::vector<WriteOutcome> outcomes;
    for (auto& [name, domain] : domains_) {
      domain.pendingWrite.cancel();
    }
    onWriteQueue([this, &outcomes] {
      for (const auto& [name, domain] : domains_) {
        if (auto outcome = writes_->write(name, false)) {
          outcomes.push_back(std::move(*outcome));
        }
      }
    });
    leftPending = false;
    for (auto& outcome : outcomes) {
      leftPending = leftPending || outcome.keptAside.has_value() || !outcome.result;
      (void)apply(std::move(outcome));
    }
  }
}

void PlistFileDefaultsBackend::onWriteQueue(const std::function<void()>& work) {
  if (writeBehind_ && writeBehind_->writeQueue != nullptr) {
    writeBehind_->writeQueue->sync(work);
  } else {
    work();
  }
}

PlistFileDefaultsBackend::Domain& PlistFileDefaultsBackend::loadedDomain(std::string_view name) {
  auto found = domains_.find(name);
  if (found == domains_.end()) {
    found = domains_.try_emplace(std::string(name)).first;
  }
  Domain& domain = found->second;
  if (!isUsableDomainName(name)) {
    return domain;
  }
  if (!domain.loaded) {
    domain.loaded = true;
    readDomain(name, domain, true);
  }
  return domain;
}

PlistFileDefaultsBackend::Domain& PlistFileDefaultsBackend::currentDomain(std::string_view name) {
  Domain& domain = loadedDomain(name);
  if (isUsableDomainName(name)) {
    takeInChangedFile(name, domain);
  }
  return domain;
}

void PlistFileDefaultsBackend::takeInChangedFile(std::string_view name, Domain& domain) {
  const auto identity = folder_.identity(name);
  if (identity == domain.file.identity) {
    return;
  }
  if (!takeInLatestWrite(name, domain, &identity)) {
    readDomain(name, domain, false);
  }
}

void PlistFileDefaultsBackend::readDomain(std::string_view name, Domain& domain, bool first) {
  auto lock = folder_.lock(name, false);
  FileVersion version;
  // Seen before the file is read: a change after it is noticed as another version.
  version.identity = folder_.identity(name);
  Expected<PreferencesFolder::Contents, DefaultsError> contents = unexpected(DefaultsError{});
  if (lock) {
    contents = folder_.read(name);
  } else {
    contents = unexpected(lock.error());
  }
  const Writes::Look look = writes_->look(name);
  version.order = look.order;
  if (!contents) {
    // Read again only once the file changes; memory keeps what it holds.
    domain.file = version;
    if (first) {
      domain.loadError = contents.error();
    }
    reportFailure(DefaultsOperation::load, contents.error(), !first);
    return;
  }
  if (contents->keptAside) {
    version.identity = folder_.identity(name);  // the file is gone aside
    domain.loadError = contents->keptAside;
    reportFailure(DefaultsOperation::load, *contents->keptAside, !first);
  }
  if (first) {
    domain.file = version;
    domain.values = std::move(contents->values);
    domain.exists = contents->exists;
    return;
  }
  if (contents->keptAside) {
    // The file went bad under a domain held here (another process cut it short, or put something
    // else in its place): memory is the good copy, not the file's "no values".
    domain.file = version;
    writeBack(name, domain);
    return;
  }
  takeIn(domain, version, contents->values, contents->exists, look.writtenThrough);
}

bool PlistFileDefaultsBackend::takeInLatestWrite(
    std::string_view name, Domain& domain,
    const std::optional<PreferencesFolder::FileIdentity>* onlyFile) {
  std::optional<Writes::WrittenVersion> latest;
  {
    std::lock_guard lock(writes_->mutex);
    auto found = writes_->domains.find(name);
    if (found == writes_->domains.end() || !found->second.latest) {
      return false;
    }
    std::optional<Writes::WrittenVersion>& candidate = found->second.latest;
    if (candidate->version.order <= domain.file.order) {
      candidate.reset();  // memory took a later version in already
      return false;
    }
    if (onlyFile != nullptr && candidate->version.identity != *onlyFile) {
      return false;
    }
    latest = std::exchange(candidate, std::nullopt);
  }
  takeIn(domain, latest->version, *latest->values, latest->exists, latest->writtenThrough,
         latest->partial);
  return true;
}

void PlistFileDefaultsBackend::takeIn(Domain& domain, const FileVersion& version,
                                      const PropertyListDictionary& values, bool exists,
                                      std::uint64_t writtenThrough, bool partial) {
  if (version.order <= domain.file.order) {
    return;
  }
  domain.file = version;
  std::erase_if(domain.unwrittenKeys,
                [writtenThrough](const auto& key) { return key.second <= writtenThrough; });
  if (domain.unwrittenReplacement <= writtenThrough) {
    domain.unwrittenReplacement = 0;
  }
  if (domain.unwrittenReplacement != 0) {
    return;  // the whole domain is this process's until its replacement is written
  }
  // Every key this process has not changed since takes the file's value, or none.
  std::vector<std::string> changed;
  for (const auto& [key, value] : values) {
    if (domain.unwrittenKeys.contains(key)) {
      continue;
    }
    auto mine = domain.values.find(key);
    if (mine == domain.values.end()) {
      domain.values.emplace(key, value);
      changed.push_back(key);
    } else if (!(mine->second == value)) {
      mine->second = value;
      changed.push_back(key);
    }
  }
  for (auto mine = domain.values.begin(); mine != domain.values.end() && !partial;) {
    if (!values.contains(mine->first) && !domain.unwrittenKeys.contains(mine->first)) {
      changed.push_back(mine->first);
      mine = domain.values.erase(mine);
    } else {
      ++mine;
    }
  }
  domain.exists = exists || (domain.exists && !domain.unwrittenKeys.empty());
  if (!ending_) {
    domain.unannounced.insert(domain.unannounced.end(), changed.begin(), changed.end());
  }
}

void PlistFileDefaultsBackend::announceTakenIn() {
  // An observer's own reads may take in more: announced in turn, until none is left.
  for (bool announced = true; announced;) {
    announced = false;
    for (auto& [name, domain] : domains_) {
      if (domain.unannounced.empty()) {
        continue;
      }
      auto keys = std::exchange(domain.unannounced, {});
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      const Operation announcing(*this);
      ++domain.announcing;
      reportExternalChange(DefaultsExternalChange{name, std::move(keys)});
      --domain.announcing;
      announced = true;
      break;  // an observer may have added a domain
    }
  }
}

std::optional<PropertyList> PlistFileDefaultsBackend::value(std::string_view domain,
                                                            std::string_view key) {
  const Operation operation(*this);
  Domain& state = currentDomain(domain);
  auto found = state.values.find(key);
  if (found == state.values.end()) {
    return std::nullopt;
  }
  return found->second;
}

void PlistFileDefaultsBackend::setValue(std::string_view domain, std::string_view key,
                                        PropertyList value) {
  const Operation operation(*this);
  Domain& state = loadedDomain(domain);
  auto found = state.values.find(key);
  if (state.announcing > 0 && found != state.values.end() && found->second == value) {
    return;  // repeats what the file holds now
  }
  if (found != state.values.end()) {
    found->second = value;
  } else {
    state.values.emplace(std::string(key), value);
  }
  state.exists = true;
  changed(domain, state, key, [&key, &value](PendingChanges& pending) {
    pending.changes.insert_or_assign(std::string(key), std::move(value));
  });
}

void PlistFileDefaultsBackend::removeValue(std::string_view domain, std::string_view key) {
  const Operation operation(*this);
  Domain& state = loadedDomain(domain);
  auto found = state.values.find(key);
  if (found == state.values.end()) {
    // Nothing of this process's to remove: a key of that name that another process wrote since
    // memory last took the file in is theirs, and stays.
    return;
  }
  state.values.erase(found);
  changed(domain, state, key, [&key](PendingChanges& pending) {
    pending.changes.insert_or_assign(std::string(key), std::nullopt);
  });
}

std::optional<PropertyListDictionary> PlistFileDefaultsBackend::domain(std::string_view name) {
  const Operation operation(*this);
  Domain& state = currentDomain(name);
  if (!state.exists) {
    return std::nullopt;
  }
  return state.values;
}

void PlistFileDefaultsBackend::setDomain(std::string_view name, PropertyListDictionary values) {
  const Operation operation(*this);
  Domain& state = loadedDomain(name);
  state.values = values;
  state.exists = true;
  changed(name, state, std::nullopt, [&values](PendingChanges& pending) {
    pending = PendingChanges::replacement(std::move(values));
  });
}

void PlistFileDefaultsBackend::removeDomain(std::string_view name) {
  const Operation operation(*this);
  Domain& state = loadedDomain(name);
  state.values.clear();
  state.exists = false;
  changed(name, state, std::nullopt,
          [](PendingChanges& pending) { pending = PendingChanges::replacement(std::nullopt); });
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::synchronize(std::string_view name) {
  const Operation operation(*this);
  // The scheduled write would find nothing left to write.
  loadedDomain(name).pendingWrite.cancel();
  const std::string key(name);
  const auto writeNow = [this, &key](bool readBack) {
    std::optional<WriteOutcome> outcome;
    // Behind every write scheduled before it, so each earlier change is on disk on return.
    onWriteQueue([this, &key, readBack, &outcome] { outcome = writes_->write(key, readBack); });
    return outcome;
  };
  auto outcome = writeNow(true);
  const bool keptAside = outcome->keptAside.has_value();
  auto result = apply(std::move(*outcome));
  if (keptAside && result) {
    // The file was unreadable and kept aside: memory goes back in its place now, too.
    loadedDomain(name).pendingWrite.cancel();
    if (auto writtenBack = writeNow(false)) {
      result = apply(std::move(*writtenBack));
    }
  }
  return result;
}

std::optional<DefaultsError> PlistFileDefaultsBackend::loadError(std::string_view name) {
  const Operation operation(*this);
  return currentDomain(name).loadError;
}

template <class Change>
void PlistFileDefaultsBackend::changed(std::string_view name, Domain& domain,
                                       std::optional<std::string_view> key, Change&& change) {
  const std::uint64_t number = ++domain.changeCount;
  if (!key) {
    domain.unwrittenKeys.clear();
    domain.unwrittenReplacement = number;
  } else {
    domain.unwrittenKeys.insert_or_assign(std::string(*key), number);
  }
  pend(name, domain, number, std::forward<Change>(change));
}

void PlistFileDefaultsBackend::writeBack(std::string_view name, Domain& domain) {
  if (!domain.exists) {
    return;
  }
  const std::uint64_t number = ++domain.changeCount;
  for (const auto& [key, value] : domain.values) {
    domain.unwrittenKeys.insert_or_assign(key, number);
  }
  pend(name, domain, number, [&domain](PendingChanges& pending) {
    for (const auto& [key, value] : domain.values) {
      pending.changes.insert_or_assign(key, value);
    }
  });
}

template <class Change>
void PlistFileDefaultsBackend::pend(std::string_view name, Domain& domain, std::uint64_t number,
                                    Change&& change) {
  bool schedule = false;
  {
    std::lock_guard lock(writes_->mutex);
    auto found = writes_->domains.find(name);
    if (found == writes_->domains.end()) {
      found = writes_->domains.try_emplace(std::string(name)).first;
    }
    Writes::DomainWrites& state = found->second;
    std::forward<Change>(change)(state.pending);
    state.changeCount = number;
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
  const Operation operation(*this);
  Domain& domain = domains_.try_emplace(outcome.domain).first->second;
  if (outcome.keptAside) {
    // The file it met was unreadable: the write holds only this process's changes, and memory,
    // the good copy, is written back over it.
    domain.loadError = outcome.keptAside;
    reportFailure(DefaultsOperation::load, *outcome.keptAside, true);
  }
  if (!outcome.result) {
    reportFailure(DefaultsOperation::save, outcome.result.error());
    return unexpected(outcome.result.error());
  }
  takeInLatestWrite(outcome.domain, domain, nullptr);
  if (outcome.keptAside) {
    writeBack(outcome.domain, domain);
  }
  return {};
}

}  // namespace lumaro::platform
