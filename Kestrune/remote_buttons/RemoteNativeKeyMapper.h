#pragma once

// Silences the keys a remote also sends as an ordinary keyboard while the application handles
// its buttons itself: every owned usage of every HID service of the remote is mapped to 0, and
// restore() puts back what the services held before. What is about to be changed is stored in
// the user defaults first, scoped to the boot session, so that a process started after a crash
// in the same boot session adopts it and its restore() still brings the entries back. Every
// write is read back; a silencing that cannot be verified on every service is rolled back.
// The coordinator owns one per remote family; main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Log.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class RemoteNativeKeyMapper final {
 public:
  // Stores the encoded recovery record; true when stored and read back unchanged.
  using StateWriter = std::function<bool(const lumaro::Bytes&)>;

  // The recovery record, stored as JSON data under the family's user-defaults key. "originals"
  // is coded as an array alternating a registry identifier and that service's entries.
  struct RecoveryState {
    std::string bootSession;
    std::map<std::uint64_t, std::vector<HIDUsageMapping>> originals;
    std::optional<std::vector<std::uint64_t>> sources;  // absent in records of older versions
    friend bool operator==(const RecoveryState&, const RecoveryState&) = default;
  };
  static std::optional<lumaro::Bytes> encodeRecoveryState(const RecoveryState& state);
  static std::optional<RecoveryState> decodeRecoveryState(std::span<const std::uint8_t> data);
  // What a record without "sources" is taken to have recorded: tv, volume up and volume down.
  static const std::set<std::uint64_t>& legacyRecordedSources();

  // The Xiaomi remote's keys, each silenced; its back key (usage 0xF1) is left alone.
  static const std::vector<HIDUsageMapping>& mappings();
  // The boot session identifier of the running system, if it gives one.
  static std::optional<std::string> systemBootSession();

  // `defaults` outlives the mapper. Without `writeState` the record is stored in `defaults`
  // and synchronised. Every line goes to the log with " family=<family>" appended. Adopts a
  // stored record of the same boot session; restores nothing.
  RemoteNativeKeyMapper(std::string family, const std::vector<HIDUsageMapping>& mappings,
                        std::string recoveryKey, RemoteVoiceServiceProvider serviceProvider,
                        lumaro::platform::UserDefaults& defaults,
                        std::optional<std::string> bootSession, StateWriter writeState);
  RemoteNativeKeyMapper(const RemoteNativeKeyMapper&) = delete;
  RemoteNativeKeyMapper& operator=(const RemoteNativeKeyMapper&) = delete;

  // Adds the usages to those silenced, stores the record and silences every owned usage on
  // every service; true only when every service reads back silenced.
  bool prepare(const std::vector<std::uint64_t>& additionalSources);
  // Writes the remembered entries back, forgets those verified and stores the record.
  void restore();

  const std::string& family() const { return family_; }
  const std::set<std::uint64_t>& sources() const { return sources_; }
  const std::set<std::uint64_t>& recordedSources() const { return recordedSources_; }
  const std::map<std::uint64_t, std::vector<HIDUsageMapping>>& originals() const {
    return originals_;
  }
  bool recoveryAvailable() const { return recoveryAvailable_; }
  bool isPrepared() const { return isPrepared_; }
  // Every member of sources(), ascending, with destination 0.
  std::vector<HIDUsageMapping> desiredMappings() const;

 private:
  bool persist();
  bool isOwned(const HIDUsageMapping& mapping) const { return sources_.contains(mapping.source); }
  std::vector<HIDUsageMapping> ownedEntries(const std::vector<HIDUsageMapping>& mappings) const;
  std::vector<HIDUsageMapping> otherEntries(const std::vector<HIDUsageMapping>& mappings) const;
  std::vector<HIDUsageMapping> restoringOwnedMappings(
      const std::vector<HIDUsageMapping>& current,
      const std::vector<HIDUsageMapping>& original) const;
  std::vector<HIDUsageMapping> rebuiltOriginal(
      const std::vector<HIDUsageMapping>& current,
      const std::vector<HIDUsageMapping>& remembered) const;
  // Writes the other entries of `service` followed by `owned`, and reads back; true when the
  // owned entries now match `owned`.
  bool writeOwned(const RemoteVoiceMappingService& service,
                  const std::vector<HIDUsageMapping>& current,
                  const std::vector<HIDUsageMapping>& owned) const;
  bool rollBack(const std::vector<RemoteVoiceMappingService>& services,
                const std::vector<std::size_t>& attempted,
                const std::map<std::uint64_t, std::vector<HIDUsageMapping>>& snapshots);

  std::string family_;
  std::set<std::uint64_t> sources_;
  std::set<std::uint64_t> recordedSources_;
  RemoteVoiceServiceProvider services_;
  lumaro::platform::UserDefaults& defaults_;
  std::string recoveryKey_;
  std::optional<std::string> bootSession_;
  StateWriter writeState_;
  void log(std::string line) const;
  std::map<std::uint64_t, std::vector<HIDUsageMapping>> originals_;
  bool recoveryAvailable_ = true;
  bool isPrepared_ = false;
};

// How the coordinator sets up the mapper of one remote family.
struct RemoteNativeKeyFamily {
  std::string family;
  std::vector<HIDUsageMapping> mappings;
  std::string recoveryKey;
  HIDServiceMatch services;
};
RemoteNativeKeyFamily xiaomiNativeKeyFamily();
RemoteNativeKeyFamily siriRemoteNativeKeyFamily();  // never matches a service
RemoteNativeKeyFamily chromecastNativeKeyFamily();

// A mapper of `family` over the system's services, with the default writer. `system` and
// `defaults` outlive it.
std::unique_ptr<RemoteNativeKeyMapper> makeNativeKeyMapper(const RemoteNativeKeyFamily& family,
                                                           lumaro::platform::HidEventSystem& system,
                                                           lumaro::platform::UserDefaults& defaults,
                                                           std::optional<std::string> bootSession);

}  // namespace kestrune
