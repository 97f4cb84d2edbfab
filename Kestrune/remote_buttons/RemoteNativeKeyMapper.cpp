#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Log.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace {

// Same length and, both sorted by source (stable), equal entry by entry.
bool entriesMatch(std::vector<HIDUsageMapping> a, std::vector<HIDUsageMapping> b) {
  if (a.size() != b.size()) {
    return false;
  }
  auto bySource = [](const HIDUsageMapping& x, const HIDUsageMapping& y) {
    return x.source < y.source;
  };
  std::stable_sort(a.begin(), a.end(), bySource);
  std::stable_sort(b.begin(), b.end(), bySource);
  return a == b;
}

std::vector<HIDUsageMapping> concatenated(std::vector<HIDUsageMapping> first,
                                          const std::vector<HIDUsageMapping>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

RemoteNativeKeyMapper::RemoteNativeKeyMapper(
    std::string family, const std::vector<HIDUsageMapping>& mappings, std::string recoveryKey,
    RemoteVoiceServiceProvider serviceProvider, lumaro::platform::UserDefaults& defaults,
    std::optional<std::string> bootSession, StateWriter writeState)
    : family_(std::move(family)),
      services_(std::move(serviceProvider)),
      defaults_(defaults),
      recoveryKey_(std::move(recoveryKey)),
      bootSession_(std::move(bootSession)) {
  for (const HIDUsageMapping& mapping : mappings) {
    sources_.insert(mapping.source);
  }
  recordedSources_ = sources_;
  if (writeState) {
    writeState_ = std::move(writeState);
  } else {
    // A record counts as stored only once it has reached storage and reads back unchanged.
    writeState_ = [this](const lumaro::Bytes& bytes) {
      defaults_.set(recoveryKey_, bytes);
      if (!defaults_.synchronize()) {
        return false;
      }
      return defaults_.data(recoveryKey_) == bytes;
    };
  }

  auto stored = defaults_.data(recoveryKey_);
  if (!stored) {
    return;
  }
  auto record = decodeRecoveryState(*stored);
  if (!record) {
    // Left in place: a later version or a person may still read it. This mapper stays inert.
    recoveryAvailable_ = false;
    return;
  }
  if (!bootSession_ || record->bootSession != *bootSession_) {
    return;  // another boot: the services have long lost those mappings
  }
  originals_ = std::move(record->originals);
  if (record->sources) {
    recordedSources_ = std::set<std::uint64_t>(record->sources->begin(), record->sources->end());
  } else {
    recordedSources_ = legacyRecordedSources();
  }
  sources_.insert(recordedSources_.begin(), recordedSources_.end());
}

std::vector<HIDUsageMapping> RemoteNativeKeyMapper::desiredMappings() const {
  std::vector<HIDUsageMapping> desired;
  desired.reserve(sources_.size());
  for (std::uint64_t source : sources_) {
    desired.push_back({source, 0});
  }
  return desired;
}

std::vector<HIDUsageMapping> RemoteNativeKeyMapper::ownedEntries(
    const std::vector<HIDUsageMapping>& mappings) const {
  std::vector<HIDUsageMapping> owned;
  std::copy_if(mappings.begin(), mappings.end(), std::back_inserter(owned),
               [this](const HIDUsageMapping& m) { return isOwned(m); });
  return owned;
}

std::vector<HIDUsageMapping> RemoteNativeKeyMapper::otherEntries(
    const std::vector<HIDUsageMapping>& mappings) const {
  std::vector<HIDUsageMapping> others;
  std::copy_if(mappings.begin(), mappings.end(), std::back_inserter(others),
               [this](const HIDUsageMapping& m) { return !isOwned(m); });
  return others;
}

std::vector<HIDUsageMapping> RemoteNativeKeyMapper::restoringOwnedMappings(
    const std::vector<HIDUsageMapping>& current,
    const std::vector<HIDUsageMapping>& original) const {
  std::vector<HIDUsageMapping> back;
  for (std::uint64_t source : sources_) {
    auto entry = firstWithSource(current, source);
    if (!entry) {
      continue;
    }
    if (entry->destination != 0) {
      back.push_back(*entry);  // someone else has remapped the key since: theirs stays
    } else if (auto remembered = firstWithSource(original, source)) {
      back.push_back(*remembered);
    }
  }
  return back;
}

std::vector<HIDUsageMapping> RemoteNativeKeyMapper::rebuiltOriginal(
    const std::vector<HIDUsageMapping>& current,
    const std::vector<HIDUsageMapping>& remembered) const {
  std::vector<HIDUsageMapping> rebuilt;
  for (std::uint64_t source : sources_) {
    auto entry = firstWithSource(current, source);
    if (!entry) {
      continue;
    }
    if (!recordedSources_.contains(source) || entry->destination != 0) {
      rebuilt.push_back(*entry);
    } else if (auto kept = firstWithSource(remembered, source)) {
      // A silenced usage is this mapper's doing, not the service's own entry.
      rebuilt.push_back(*kept);
    }
  }
  return rebuilt;
}

bool RemoteNativeKeyMapper::persist() {
  if (!bootSession_) {
    return false;
  }
  RecoveryState state{*bootSession_, originals_,
                      std::vector<std::uint64_t>(sources_.begin(), sources_.end())};
  auto bytes = encodeRecoveryState(state);
  if (!bytes) {
    return false;
  }
  return writeState_(*bytes);
}

bool RemoteNativeKeyMapper::writeOwned(const RemoteVoiceMappingService& service,
                                       const std::vector<HIDUsageMapping>& current,
                                       const std::vector<HIDUsageMapping>& owned) const {
  if (!service.setMappings(concatenated(otherEntries(current), owned))) {
    return false;
  }
  return entriesMatch(ownedEntries(service.readMappings()), owned);
}

void RemoteNativeKeyMapper::log(std::string line) const {
  lumaro::writeLog(std::move(line) + " family=" + family_);
}

bool RemoteNativeKeyMapper::prepare(const std::vector<std::uint64_t>& additionalSources) {
  isPrepared_ = false;
  sources_.insert(additionalSources.begin(), additionalSources.end());
  if (!recoveryAvailable_ || !bootSession_) {
    log("HID NATIVE MAPPING phase=prepare result=failed reason=recovery_unavailable ");
    return false;
  }
  const std::vector<RemoteVoiceMappingService> services = services_();
  if (services.empty()) {
    log("HID NATIVE MAPPING phase=prepare result=pending reason=no_service ");
    return false;
  }

  // Account for every service's own entries before anything is written.
  std::map<std::uint64_t, std::vector<HIDUsageMapping>> snapshots;
  for (const RemoteVoiceMappingService& service : services) {
    if (!service.registryID || snapshots.contains(*service.registryID)) {
      log("HID NATIVE MAPPING phase=prepare result=failed reason=service_identity_unavailable ");
      return false;
    }
    const std::uint64_t registryID = *service.registryID;
    const std::vector<HIDUsageMapping> current = service.readMappings();
    snapshots.emplace(registryID, ownedEntries(current));
    auto original = originals_.find(registryID);
    if (original == originals_.end()) {
      originals_.emplace(registryID, snapshots.at(registryID));
    } else {
      original->second = rebuiltOriginal(current, original->second);
    }
  }

  if (!persist()) {
    log("HID NATIVE MAPPING phase=prepare result=failed reason=recovery_write_failed ");
    return false;
  }
  recordedSources_ = sources_;

  const std::vector<HIDUsageMapping> desired = desiredMappings();
  std::vector<std::size_t> attempted;
  for (std::size_t i = 0; i < services.size(); ++i) {
    const RemoteVoiceMappingService& service = services[i];
    const std::vector<HIDUsageMapping> current = service.readMappings();
    if (entriesMatch(ownedEntries(current), desired)) {
      continue;
    }
    attempted.push_back(i);
    if (!writeOwned(service, current, desired)) {
      return rollBack(services, attempted, snapshots);
    }
  }

  isPrepared_ = true;
  log(fmt::format(
      "HID NATIVE MAPPING phase=prepare result=verified reason=mapping_readback services={} "
      "native_delivery=unobserved",
      services.size()));
  return true;
}

bool RemoteNativeKeyMapper::rollBack(
    const std::vector<RemoteVoiceMappingService>& services,
    const std::vector<std::size_t>& attempted,
    const std::map<std::uint64_t, std::vector<HIDUsageMapping>>& snapshots) {
  int restored = 0;
  for (auto index = attempted.rbegin(); index != attempted.rend(); ++index) {
    const RemoteVoiceMappingService& service = services[*index];
    if (!service.registryID) {
      continue;
    }
    auto snapshot = snapshots.find(*service.registryID);
    if (snapshot == snapshots.end()) {
      continue;
    }
    const std::vector<HIDUsageMapping> current = service.readMappings();
    const std::vector<HIDUsageMapping> back = restoringOwnedMappings(current, snapshot->second);
    if (entriesMatch(ownedEntries(current), back) || writeOwned(service, current, back)) {
      ++restored;
    }
  }
  log(fmt::format(
      "HID NATIVE MAPPING phase=prepare result=failed reason=mapping_not_verified attempted={} "
      "restored={}",
      attempted.size(), restored));
  return false;
}

void RemoteNativeKeyMapper::restore() {
  isPrepared_ = false;
  if (!recoveryAvailable_ || !bootSession_) {
    log("HID NATIVE MAPPING phase=restore result=failed reason=recovery_unavailable ");
    return;
  }
  if (originals_.empty()) {
    return;
  }
  int restored = 0;
  int failed = 0;
  for (const RemoteVoiceMappingService& service : services_()) {
    if (!service.registryID) {
      continue;
    }
    auto original = originals_.find(*service.registryID);
    if (original == originals_.end()) {
      continue;
    }
    const std::vector<HIDUsageMapping> current = service.readMappings();
    const std::vector<HIDUsageMapping> back = restoringOwnedMappings(current, original->second);
    if (entriesMatch(ownedEntries(current), back) || writeOwned(service, current, back)) {
      originals_.erase(original);
      ++restored;
    } else {
      ++failed;
    }
  }
  const bool stored = persist();
  log(fmt::format(
      "HID NATIVE MAPPING phase=restore result={} reason={} restored={} failed={} pending={}",
      stored && failed == 0 ? "verified" : "failed",
      stored ? "mapping_readback" : "recovery_write_failed", restored, failed, originals_.size()));
}

}  // namespace kestrune
