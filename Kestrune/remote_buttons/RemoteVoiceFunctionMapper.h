#pragma once

// Turns the Xiaomi remote's voice key (keyboard F5) into the Mac's Fn key, or into nothing when
// the voice key is to be neutralised, by rewriting the key mapping of each of the remote's HID
// services; optionally turns its power key into F20. Remembers, in memory only, each service's
// own voice-key and power-key entries before its first change so that restore() can put them
// back. Owned by the coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"

namespace kestrune {

class RemoteVoiceFunctionMapper final {
 public:
  static constexpr std::uint64_t kVoiceKeyUsage = hidUsageCode(0x07, 0x3E);  // keyboard F5
  static constexpr std::uint64_t kFnUsage = hidUsageCode(0xFF, 0x03);        // top-case Fn
  static constexpr std::uint64_t kPowerKeyUsage = hidUsageCode(0x07, 0x66);  // keyboard Power
  static constexpr std::uint64_t kF20Usage = hidUsageCode(0x07, 0x6F);       // keyboard F20

  // The services of one remote model in the event system (see kestrune::systemServices).
  static std::vector<RemoteVoiceMappingService> systemServices(
      lumaro::platform::HidEventSystem& system, std::int64_t vendor,
      const std::set<std::int64_t>& products);
  // The default provider: the Xiaomi remote's services. `system` must outlive it.
  static RemoteVoiceServiceProvider xiaomiServiceProvider(lumaro::platform::HidEventSystem& system);

  // Every line goes to the log.
  explicit RemoteVoiceFunctionMapper(RemoteVoiceServiceProvider serviceProvider);
  RemoteVoiceFunctionMapper(const RemoteVoiceFunctionMapper&) = delete;
  RemoteVoiceFunctionMapper& operator=(const RemoteVoiceFunctionMapper&) = delete;

  // Maps the voice key to Fn (to nothing when `neutralizeVoiceKey`) on every service and
  // handles the power key as the other flags say; returns isApplied(). While neutralising, a
  // service that cannot be written undoes everything this call wrote.
  bool apply(bool suppressPowerKey, bool neutralizeVoiceKey, bool preservePowerKeyMapping);
  // Puts the remembered entries back on every service still present. A service present but
  // refusing the write keeps its remembered entry for a later restore; the others are forgotten.
  void restore();

  std::uint64_t mappingOperationID() const { return mappingOperationID_; }
  std::optional<bool> voiceMappingReadbackMatched() const { return voiceMappingReadbackMatched_; }
  bool preservesPowerKeyMapping() const { return preservesPowerKeyMapping_; }
  bool isApplied() const { return isApplied_; }
  bool isPowerKeySuppressed() const { return isPowerKeySuppressed_; }
  const std::optional<std::set<std::uint32_t>>& powerSuppressedLocationIDs() const {
    return powerSuppressedLocationIDs_;
  }
  bool isVoiceKeyNeutralized() const { return isVoiceKeyNeutralized_; }
  int matchedServiceCount() const { return matchedServiceCount_; }

 private:
  // What a service held before this mapper first changed it.
  struct OriginalMappings {
    std::optional<HIDUsageMapping> voice;
    std::optional<HIDUsageMapping> power;
  };

  void resetState();
  void rollback(const std::vector<RemoteVoiceMappingService>& services,
                const std::map<std::size_t, std::vector<HIDUsageMapping>>& snapshots,
                const std::vector<std::size_t>& appliedIndices,
                const std::set<std::uint64_t>& newlyStoredRegistryIDs, int matchedCount);

  RemoteVoiceServiceProvider serviceProvider_;
  std::uint64_t mappingOperationID_ = 0;
  std::optional<bool> voiceMappingReadbackMatched_;
  bool preservesPowerKeyMapping_ = false;
  std::map<std::uint64_t, OriginalMappings> originalMappings_;
  bool isApplied_ = false;
  bool isPowerKeySuppressed_ = false;
  std::optional<std::set<std::uint32_t>> powerSuppressedLocationIDs_;
  bool isVoiceKeyNeutralized_ = false;
  int matchedServiceCount_ = 0;
};

}  // namespace kestrune
