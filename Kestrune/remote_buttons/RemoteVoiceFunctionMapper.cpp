#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Log.h"
namespace kestrune {

namespace {

std::string_view flag(bool value) {
  return value ? "true" : "false";
}

std::vector<HIDUsageMapping> entriesWithSource(const std::vector<HIDUsageMapping>& mappings,
                                               std::uint64_t source) {
  std::vector<HIDUsageMapping> found;
  std::copy_if(mappings.begin(), mappings.end(), std::back_inserter(found),
               [source](const HIDUsageMapping& m) { return m.source == source; });
  return found;
}

// `current` without its voice-key entries and, unless the power key is left alone, without its
// power-key entries: the part of a service's mapping that is not this mapper's.
std::vector<HIDUsageMapping> othersOf(const std::vector<HIDUsageMapping>& current,
                                      bool preservePowerKeyMapping) {
  std::vector<HIDUsageMapping> others;
  for (const HIDUsageMapping& mapping : current) {
    if (mapping.source == RemoteVoiceFunctionMapper::kVoiceKeyUsage) {
      continue;
    }
    if (!preservePowerKeyMapping && mapping.source == RemoteVoiceFunctionMapper::kPowerKeyUsage) {
      continue;
    }
    others.push_back(mapping);
  }
  return others;
}

}  // namespace

std::vector<RemoteVoiceMappingService> RemoteVoiceFunctionMapper::systemServices(
    lumaro::platform::HidEventSystem& system, std::int64_t vendor,
    const std::set<std::int64_t>& products) {
  return kestrune::systemServices(system, vendor, products);
}

RemoteVoiceServiceProvider RemoteVoiceFunctionMapper::xiaomiServiceProvider(
    lumaro::platform::HidEventSystem& system) {
  return systemServiceProvider(system, xiaomiRemoteServices());
}

RemoteVoiceFunctionMapper::RemoteVoiceFunctionMapper(RemoteVoiceServiceProvider serviceProvider)
    : serviceProvider_(std::move(serviceProvider)) {}

void RemoteVoiceFunctionMapper::resetState() {
  voiceMappingReadbackMatched_.reset();
  isApplied_ = false;
  isPowerKeySuppressed_ = false;
  isVoiceKeyNeutralized_ = false;
  powerSuppressedLocationIDs_.reset();
}

bool RemoteVoiceFunctionMapper::apply(bool suppressPowerKey, bool neutralizeVoiceKey,
                                      bool preservePowerKeyMapping) {
  ++mappingOperationID_;
  voiceMappingReadbackMatched_.reset();
  preservesPowerKeyMapping_ = preservePowerKeyMapping;

  const std::vector<RemoteVoiceMappingService> services = serviceProvider_();
  matchedServiceCount_ = static_cast<int>(services.size());
  if (services.empty()) {
    resetState();
    lumaro::writeLog(fmt::format(
        "VOICE FN MAPPING applied=false neutralized=false power_suppressed=false matched=0 "
        "operation_id={} phase=completed result=no_service voice_readback=unknown "
        "native_delivery=unknown",
        mappingOperationID_));
    return false;
  }

  std::map<std::uint32_t, int> servicesPerLocation;
  for (const auto& service : services) {
    if (service.locationID) {
      ++servicesPerLocation[*service.locationID];
    }
  }
  const std::uint64_t voiceDestination = neutralizeVoiceKey ? 0 : kFnUsage;

  std::map<std::size_t, std::vector<HIDUsageMapping>> snapshots;
  std::vector<std::size_t> appliedIndices;
  std::set<std::uint64_t> newlyStored;
  std::map<std::uint32_t, int> appliedPerLocation;
  int verified = 0;

  for (std::size_t i = 0; i < services.size(); ++i) {
    const RemoteVoiceMappingService& service = services[i];
    if (!service.registryID) {
      if (neutralizeVoiceKey) {
        rollback(services, snapshots, appliedIndices, newlyStored, matchedServiceCount_);
        return false;
      }
      continue;
    }
    const std::uint64_t registryID = *service.registryID;
    std::vector<HIDUsageMapping> current = service.readMappings();
    snapshots[i] = current;

    if (!originalMappings_.contains(registryID)) {
      OriginalMappings original;
      original.voice = firstWithSource(current, kVoiceKeyUsage);
      // A power key already turned into F20 is not the service's own entry.
      original.power = firstWithSource(current, kPowerKeyUsage);
      if (original.power && original.power->destination == kF20Usage) {
        original.power.reset();
      }
      originalMappings_.emplace(registryID, original);
      newlyStored.insert(registryID);
    }

    std::optional<HIDUsageMapping> powerEntry;
    if (!preservePowerKeyMapping) {
      if (suppressPowerKey) {
        powerEntry = HIDUsageMapping{kPowerKeyUsage, kF20Usage};
      } else {
        powerEntry = originalMappings_.at(registryID).power;
      }
    }

    std::vector<HIDUsageMapping> target = othersOf(current, preservePowerKeyMapping);
    target.push_back({kVoiceKeyUsage, voiceDestination});
    if (powerEntry) {
      target.push_back(*powerEntry);
    }

    if (!service.setMappings(target)) {
      if (neutralizeVoiceKey) {
        rollback(services, snapshots, appliedIndices, newlyStored, matchedServiceCount_);
        return false;
      }
      continue;
    }
    appliedIndices.push_back(i);
    if (entriesWithSource(service.readMappings(), kVoiceKeyUsage) ==
        entriesWithSource(target, kVoiceKeyUsage)) {
      ++verified;
    }
    if (service.locationID) {
      ++appliedPerLocation[*service.locationID];
    }
  }

  const int matched = matchedServiceCount_;
  const int applied = static_cast<int>(appliedIndices.size());
  voiceMappingReadbackMatched_ = applied == matched && verified == matched;
  isApplied_ = neutralizeVoiceKey ? applied == matched : applied >= 1;
  isVoiceKeyNeutralized_ = neutralizeVoiceKey && applied == matched;

  std::set<std::uint32_t> suppressedLocations;
  for (const auto& [location, total] : servicesPerLocation) {
    auto found = appliedPerLocation.find(location);
    if (found != appliedPerLocation.end() && found->second == total) {
      suppressedLocations.insert(location);
    }
  }
  if (suppressPowerKey && !suppressedLocations.empty()) {
    isPowerKeySuppressed_ = true;
    powerSuppressedLocationIDs_ = std::move(suppressedLocations);
  } else {
    isPowerKeySuppressed_ = false;
    powerSuppressedLocationIDs_.reset();
  }

  const std::string scope = isPowerKeySuppressed_
                                ? fmt::format("locations={}", powerSuppressedLocationIDs_->size())
                                : std::string("none");
  lumaro::writeLog(fmt::format(
      "VOICE FN MAPPING applied={} neutralized={} power_suppressed={} suppression_scope={} "
      "matched={} applied={} operation_id={} voice_readback={} "
      "voice_readback_verified_services={} voice_readback_source=f5 native_delivery=unknown "
      "phase=completed result={}",
      flag(isApplied_), flag(isVoiceKeyNeutralized_), flag(isPowerKeySuppressed_), scope, matched,
      applied, mappingOperationID_, *voiceMappingReadbackMatched_ ? "matched" : "mismatch",
      verified, applied >= 1 ? "write_observed" : "write_failed"));
  return isApplied_;
}

void RemoteVoiceFunctionMapper::rollback(
    const std::vector<RemoteVoiceMappingService>& services,
    const std::map<std::size_t, std::vector<HIDUsageMapping>>& snapshots,
    const std::vector<std::size_t>& appliedIndices,
    const std::set<std::uint64_t>& newlyStoredRegistryIDs, int matchedCount) {
  int restored = 0;
  std::set<std::uint64_t> failed;
  for (std::size_t index : appliedIndices) {
    const RemoteVoiceMappingService& service = services[index];
    if (service.setMappings(snapshots.at(index))) {
      ++restored;
    } else if (service.registryID) {
      failed.insert(*service.registryID);
    }
  }
  // Entries remembered by earlier calls stay, and so do those whose rollback was refused: a
  // later restore() tries them again.
  for (std::uint64_t registryID : newlyStoredRegistryIDs) {
    if (!failed.contains(registryID)) {
      originalMappings_.erase(registryID);
    }
  }
  resetState();
  lumaro::writeLog(
      fmt::format("VOICE FN MAPPING rollback matched={} applied={} restored={} operation_id={} "
                  "phase=completed result=rollback_writes_observed voice_readback=unknown "
                  "native_delivery=unknown",
                  matchedCount, appliedIndices.size(), restored, mappingOperationID_));
}

void RemoteVoiceFunctionMapper::restore() {
  if (originalMappings_.empty()) {
    resetState();
    return;
  }
  const std::vector<RemoteVoiceMappingService> services = serviceProvider_();
  int restored = 0;
  std::set<std::uint64_t> refused;
  for (const RemoteVoiceMappingService& service : services) {
    if (!service.registryID) {
      continue;
    }
    auto original = originalMappings_.find(*service.registryID);
    if (original == originalMappings_.end()) {
      continue;
    }
    std::vector<HIDUsageMapping> target =
        othersOf(service.readMappings(), preservesPowerKeyMapping_);
    if (original->second.voice) {
      target.push_back(*original->second.voice);
    }
    if (!preservesPowerKeyMapping_ && original->second.power) {
      target.push_back(*original->second.power);
    }
    if (service.setMappings(target)) {
      ++restored;
    } else {
      refused.insert(*service.registryID);
    }
  }
  // A service that is present but refused keeps its entry so that a later restore can finish;
  // the entries of services that are gone are dropped.
  std::erase_if(originalMappings_,
                [&refused](const auto& entry) { return !refused.contains(entry.first); });
  resetState();
  lumaro::writeLog(
      fmt::format("VOICE FN MAPPING restored={} operation_id={} phase=completed "
                  "result=restore_writes_observed native_delivery=unknown",
                  restored, mappingOperationID_));
}

}  // namespace kestrune
