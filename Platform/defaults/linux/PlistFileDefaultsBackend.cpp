#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"

namespace lumaro::platform {

PlistFileDefaultsBackend::PlistFileDefaultsBackend(std::filesystem::path preferencesFolder,
                                                   FileWriter& writer, MainQueue* queue,
                                                   Duration delay)
    : folder_(std::move(preferencesFolder), writer), queue_(queue), delay_(delay) {}

PlistFileDefaultsBackend::~PlistFileDefaultsBackend() {
  for (auto& [name, domain] : domains_) {
    domain.pendingWrite.cancel();
    if (domain.isDirty()) {
      (void)write(name, domain);
    }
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
  state.values.insert_or_assign(std::string(key), std::move(value));
  state.changedKeys.emplace(key);
  state.exists = true;
  changed(domain, state);
}

void PlistFileDefaultsBackend::removeValue(std::string_view domain, std::string_view key) {
  Domain& state = loadedDomain(domain);
  if (auto found = state.values.find(key); found != state.values.end()) {
    state.values.erase(found);
  }
  state.changedKeys.emplace(key);
  changed(domain, state);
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
  state.values = std::move(values);
  state.changedKeys.clear();
  state.replaced = true;
  state.exists = true;
  changed(name, state);
}

void PlistFileDefaultsBackend::removeDomain(std::string_view name) {
  Domain& state = loadedDomain(name);
  state.values.clear();
  state.changedKeys.clear();
  state.replaced = true;
  state.exists = false;
  changed(name, state);
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::synchronize(std::string_view name) {
  Domain& state = loadedDomain(name);
  state.pendingWrite.cancel();
  return write(name, state);
}

std::optional<DefaultsError> PlistFileDefaultsBackend::loadError(std::string_view name) {
  return loadedDomain(name).loadError;
}

void PlistFileDefaultsBackend::changed(std::string_view name, Domain& domain) {
  if (queue_ == nullptr) {
    (void)write(name, domain);
    return;
  }
  if (domain.pendingWrite.isPending()) {
    return;  // coalesced into the write already scheduled
  }
  // The slot belongs to the domain, which lives as long as the backend; the backend's
  // destructor cancels it before anything is torn down.
  domain.pendingWrite.replace(queue_->postAfter(delay_, [this, key = std::string(name)] {
    auto found = domains_.find(key);
    if (found != domains_.end()) {
      (void)write(key, found->second);
    }
  }));
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::write(std::string_view name,
                                                              Domain& domain) {
  auto written = merge(name, domain);
  if (!written) {
    reportFailure(DefaultsOperation::save, written.error());
  }
  return written;
}

Expected<void, DefaultsError> PlistFileDefaultsBackend::merge(std::string_view name,
                                                              Domain& domain) {
  if (!isUsableDomainName(name)) {
    return {};
  }
  const bool dirty = domain.isDirty();
  const bool removal = domain.replaced && !domain.exists && domain.changedKeys.empty();
  auto lock = folder_.lock(name, dirty && !removal);
  if (!lock) {
    return unexpected(lock.error());
  }
  // Start from what is on disk now (another process may have written since), unless this
  // process replaced the whole domain.
  PropertyListDictionary merged;
  bool fileExists = false;
  if (domain.replaced) {
    merged = domain.values;
  } else {
    auto contents = folder_.read(name);
    if (!contents) {
      return unexpected(contents.error());
    }
    if (contents->keptAside) {
      // What the file held is gone from this domain too: only this process's changes remain.
      domain.loadError = contents->keptAside;
      reportFailure(DefaultsOperation::load, *contents->keptAside);
    }
    merged = std::move(contents->values);
    fileExists = contents->exists;
  }
  for (const auto& key : domain.changedKeys) {
    if (auto mine = domain.values.find(key); mine != domain.values.end()) {
      merged.insert_or_assign(key, mine->second);
    } else if (auto theirs = merged.find(key); theirs != merged.end()) {
      merged.erase(theirs);
    }
  }
  if (dirty) {
    auto done = removal ? folder_.remove(name) : folder_.write(name, merged);
    if (!done) {
      return unexpected(done.error());
    }
    fileExists = !removal;
  }
  domain.values = std::move(merged);
  domain.exists = domain.exists || fileExists;
  if (removal) {
    domain.exists = false;
  }
  domain.changedKeys.clear();
  domain.replaced = false;
  return {};
}

}  // namespace lumaro::platform
