#pragma once

// The only part of the helper that changes the system: the Bluetooth daemon's debug preferences
// (domain and file), the PacketLogger authorization right, the daemon's reload, and the journal
// that records what changed so a restore can put it back after a release, an expiry or a crash.
// It decides nothing about leases. Every file it trusts must be root's and not writable by
// others, and it reaches its files only through the folders the helper checked and holds, so a
// folder swapped for a link since never leads it elsewhere. One instance per process; one
// thread at a time (the lease coordinator's lock).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Platform/authorization/AuthorizationRights.h"
#include "Platform/defaults/PropertyList.h"
#include "k4t4tK4HCIService/HCIServiceError.h"
#include "k4t4tK4HCIService/PersistedHCIState.h"

namespace lumaro {
class HeldFolder;
class HeldFolders;
}  // namespace lumaro

namespace lumaro::platform {
class ChildProcesses;
class RandomSource;
class SystemPreferences;
}  // namespace lumaro::platform

namespace lumaro::hci {

// The program that makes the Bluetooth daemon re-read its settings, run under a time-out.
struct BluetoothReloadCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  Duration timeout{};
};

struct HCIConfigurationStoreSettings {
  // The folder the system's paths lie under (the installed helper's own folder on Linux).
  std::filesystem::path rootFolder;
  uid_t effectiveUserId = 0;
  // The code requirement the temporary right names for the client; none cannot form a right.
  std::optional<std::string> clientRequirement;
  // The process's preferred languages, first the most preferred.
  std::vector<std::string> preferredLanguages;
  // None where the trace needs no daemon reload: the reload then succeeds at once.
  std::optional<BluetoothReloadCommand> bluetoothReload;
};

class HCIConfigurationStore final {
 public:
  using Result = Expected<void, HCIStoreError>;

  static constexpr std::string_view preferencesDomain = "com.apple.MobileBluetooth.debug";
  static constexpr std::string_view packetLoggerRightName = "com.apple.PacketLogger.HCI";
  // Protected files larger than this are refused.
  static constexpr std::uintmax_t maximumProtectedFileSize = 2'000'000;

  // The collaborators outlive the store. `folders` hold the root folder (or the folders under
  // it); the store reads, makes, moves and gives owners through them, and writes through
  // `writer`, which in the helper writes through them too.
  HCIConfigurationStore(HCIConfigurationStoreSettings settings, const HeldFolders& folders,
                        platform::SystemPreferences& preferences,
                        platform::AuthorizationRights& rights, platform::ChildProcesses& processes,
                        FileWriter& writer, platform::RandomSource& random);
  HCIConfigurationStore(const HCIConfigurationStore&) = delete;
  HCIConfigurationStore& operator=(const HCIConfigurationStore&) = delete;

  const std::filesystem::path& preferencesURL() const { return preferencesURL_; }
  const std::filesystem::path& stateDirectoryURL() const { return stateDirectoryURL_; }
  const std::filesystem::path& stateURL() const { return stateURL_; }

  // The journal; the default record when there is none. Anything unreadable is stateCorrupt.
  Expected<PersistedHCIState, HCIStoreError> readState();
  // Writes the journal atomically, owned by root with mode 0600, creating its directory.
  Result writeState(const PersistedHCIState& state);
  // Undoes a lease the journal records as active, step by step; a failed step leaves the
  // journal active so that the next restore repeats only what is still needed.
  Result restore();

  // A protected file's bytes (absent when there is none), after its checks: a regular file,
  // not a link, root's, not group- or world-writable, at most maximumProtectedFileSize bytes.
  Expected<std::optional<Bytes>, HCIStoreError> readProtectedFile(
      const std::filesystem::path& file);
  // Replaces the whole preferences domain with the property list, and its file with the bytes.
  Result writeRawPreferences(const Bytes& data);
  // Removes the trace value; a file left empty moves to "retired-empty-<UUID>.plist" in the
  // state directory, where only the latest such file is kept.
  Result archiveEmptyDiagnosticPreferences();
  // The state directory must be root's with mode exactly 0700.
  Result verifyStateDirectory();

  // The PacketLogger right's definition as a binary property list; absent when there is none.
  Expected<std::optional<Bytes>, HCIStoreError> readAuthorizationRight();
  Result writeAuthorizationRight(const platform::PropertyListDictionary& definition,
                                 const std::optional<std::string>& description);
  // Installs the helper's temporary PacketLogger right for the client.
  Result writeTemporaryPacketLoggerAuthorizationRight();
  // Puts the right back as the journal recorded it, but only over the helper's own right.
  Result restoreAuthorizationRight(const PersistedHCIState& state);
  Result reloadBluetoothDaemon();

  // The temporary right's description in the first preferred language (Chinese or English).
  static std::string temporaryRightDescription(const std::vector<std::string>& languages);

 private:
  Expected<platform::AuthorizationReference, HCIStoreError> createReference();
  // Gives the file root's owner and group once it is written.
  Result giveToRoot(const std::filesystem::path& file);
  // Removes the retired files in the state directory, held as `folder`, but the one named `kept`.
  void removeRetiredFilesBut(const HeldFolder& folder, const std::string& kept);

  HCIConfigurationStoreSettings settings_;
  const HeldFolders& folders_;
  platform::SystemPreferences& preferences_;
  platform::AuthorizationRights& rights_;
  platform::ChildProcesses& processes_;
  FileWriter& writer_;
  platform::RandomSource& random_;
  std::filesystem::path preferencesURL_;
  std::filesystem::path stateDirectoryURL_;
  std::filesystem::path stateURL_;
};

}  // namespace lumaro::hci
