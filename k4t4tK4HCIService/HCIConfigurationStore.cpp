#include "k4t4tK4HCIService/HCIConfigurationStore.h"

#include <sys/stat.h>

#include <cerrno>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIJournalDirectory.h"
#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"
#include "Foundation/files/HeldFolder.h"
#include "Platform/child_process/ChildProcesses.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/system_preferences/SystemPreferences.h"

namespace lumaro::hci {

namespace {

namespace fs = std::filesystem;
using platform::PropertyList;
using platform::PropertyListDictionary;

HCIStoreError serviceError(HCIServiceErrorKind kind, std::int32_t status = 0) {
  return HCIServiceError{kind, status};
}

Unexpected<HCIStoreError> failWith(HCIServiceErrorKind kind, std::int32_t status = 0) {
  return unexpected(serviceError(kind, status));
}

Unexpected<HCIStoreError> failWithFileError(const FileError& error) {
  return unexpected(HCIStoreError(posixError(error.code)));
}

constexpr std::string_view kRetiredPrefix = "retired-empty-";
constexpr std::string_view kRetiredSuffix = ".plist";

// Whether the name is one that retiring an emptied preferences file gives.
bool isRetiredFileName(std::string_view name) {
  if (!name.starts_with(kRetiredPrefix) || !name.ends_with(kRetiredSuffix)) {
    return false;
  }
  name.remove_prefix(kRetiredPrefix.size());
  name.remove_suffix(kRetiredSuffix.size());
  return Uuid::parse(name).has_value();
}

Unexpected<HCIStoreError> propertyListReadFailure() {
  return unexpected(HCIStoreError(propertyListReadError()));
}

}  // namespace

HCIConfigurationStore::HCIConfigurationStore(HCIConfigurationStoreSettings settings,
                                             const HeldFolders& folders,
                                             platform::SystemPreferences& preferences,
                                             platform::AuthorizationRights& rights,
                                             platform::ChildProcesses& processes,
                                             FileWriter& writer, platform::RandomSource& random)
    : settings_(std::move(settings)),
      folders_(folders),
      preferences_(preferences),
      rights_(rights),
      processes_(processes),
      writer_(writer),
      random_(random),
      preferencesURL_(settings_.rootFolder / "Library/Preferences" /
                      (std::string(preferencesDomain) + ".plist")),
      stateDirectoryURL_(settings_.rootFolder /
                         "Library/PrivilegedHelperTools/.com.fernwick.k4t4t.K4HCIService-state"),
      stateURL_(stateDirectoryURL_ / "state.plist") {}

Expected<std::optional<Bytes>, HCIStoreError> HCIConfigurationStore::readProtectedFile(
    const fs::path& file) {
  const std::string name = file.filename().string();
  auto folder = folders_.folder(file.parent_path());
  auto status = folder.and_then([&](const HeldFolder& held) { return held.status(name); });
  if (!status) {
    if (status.error().code == ENOENT) {
      return std::optional<Bytes>();
    }
    return failWithFileError(status.error());
  }
  if (!S_ISREG(status->st_mode) || status->st_uid != 0 || (status->st_mode & 022) != 0 ||
      static_cast<std::uintmax_t>(status->st_size) > maximumProtectedFileSize) {
    return failWith(HCIServiceErrorKind::conflictingConfiguration);
  }
  auto bytes = folder->readRegularFile(name, maximumProtectedFileSize);
  if (!bytes) {
    return unexpected(HCIStoreError(systemError(bytes.error())));
  }
  return std::optional<Bytes>(std::move(*bytes));
}

HCIConfigurationStore::Result HCIConfigurationStore::verifyStateDirectory() {
  auto status =
      folders_.folder(stateDirectoryURL_.parent_path()).and_then([this](const HeldFolder& parent) {
        return parent.status(stateDirectoryURL_.filename().string());
      });
  if (!status) {
    return failWithFileError(status.error());
  }
  if (!S_ISDIR(status->st_mode) || status->st_uid != 0 || (status->st_mode & 07777) != 0700) {
    return failWith(HCIServiceErrorKind::conflictingConfiguration);
  }
  return {};
}

Expected<PersistedHCIState, HCIStoreError> HCIConfigurationStore::readState() {
  auto status = folders_.folder(stateDirectoryURL_).and_then([this](const HeldFolder& folder) {
    return folder.status(stateURL_.filename().string());
  });
  if (!status && status.error().code == ENOENT) {
    return PersistedHCIState{};
  }
  auto corrupt = [] { return failWith(HCIServiceErrorKind::stateCorrupt); };
  if (!verifyStateDirectory()) {
    return corrupt();
  }
  auto bytes = readProtectedFile(stateURL_);
  if (!bytes) {
    return corrupt();
  }
  if (!*bytes) {
    return PersistedHCIState{};
  }
  auto state = decodePersistedHCIState(**bytes);
  if (!state) {
    return corrupt();
  }
  return *state;
}

HCIConfigurationStore::Result HCIConfigurationStore::writeState(const PersistedHCIState& state) {
  if (auto made = AppleRemoteHCIJournalDirectory::ensureExists(folders_, stateDirectoryURL_);
      !made) {
    return unexpected(HCIStoreError(made.error()));
  }
  if (auto verified = verifyStateDirectory(); !verified) {
    return verified;
  }
  Bytes bytes = encodePersistedHCIState(state);
  if (auto written = writer_.writeAtomically(stateURL_, bytes, 0600); !written) {
    return unexpected(HCIStoreError(systemError(written.error())));
  }
  return giveToRoot(stateURL_);
}

HCIConfigurationStore::Result HCIConfigurationStore::giveToRoot(const fs::path& file) {
  auto given = folders_.folder(file.parent_path()).and_then([&](const HeldFolder& folder) {
    return folder.changeOwner(file.filename().string(), 0, 0);
  });
  if (!given) {
    return failWithFileError(given.error());
  }
  return {};
}

HCIConfigurationStore::Result HCIConfigurationStore::writeRawPreferences(const Bytes& data) {
  auto parsed = platform::parsePropertyList(data);
  if (!parsed) {
    return propertyListReadFailure();
  }
  const auto* dictionary = parsed->dictionaryIfAny();
  if (dictionary == nullptr) {
    return failWith(HCIServiceErrorKind::stateCorrupt);
  }
  for (const auto& key : preferences_.keys(preferencesDomain)) {
    if (!dictionary->contains(key)) {
      preferences_.removeValue(preferencesDomain, key);
    }
  }
  for (const auto& [key, value] : *dictionary) {
    preferences_.setValue(preferencesDomain, key, value);
  }
  if (!preferences_.synchronize(preferencesDomain)) {
    return failWith(HCIServiceErrorKind::preferencesSynchronizeFailed);
  }
  if (auto written = writer_.writeAtomically(preferencesURL_, data, 0644); !written) {
    return unexpected(HCIStoreError(systemError(written.error())));
  }
  return giveToRoot(preferencesURL_);
}

HCIConfigurationStore::Result HCIConfigurationStore::archiveEmptyDiagnosticPreferences() {
  preferences_.removeValue(preferencesDomain, AppleRemoteHCITraceConfiguration::traceKey);
  if (!preferences_.synchronize(preferencesDomain)) {
    return failWith(HCIServiceErrorKind::preferencesSynchronizeFailed);
  }
  auto bytes = readProtectedFile(preferencesURL_);
  if (!bytes) {
    return unexpected(bytes.error());
  }
  if (!*bytes) {
    return {};
  }
  auto parsed = platform::parsePropertyList(**bytes);
  if (!parsed) {
    return propertyListReadFailure();
  }
  const auto* dictionary = parsed->dictionaryIfAny();
  if (dictionary == nullptr || !dictionary->empty()) {
    return {};
  }
  if (auto verified = verifyStateDirectory(); !verified) {
    return verified;
  }
  auto from = folders_.folder(preferencesURL_.parent_path());
  if (!from) {
    return failWithFileError(from.error());
  }
  auto to = folders_.folder(stateDirectoryURL_);
  if (!to) {
    return failWithFileError(to.error());
  }
  const std::string retired = std::string(kRetiredPrefix) +
                              platform::randomUuid(random_).uuidString() +
                              std::string(kRetiredSuffix);
  if (auto moved = from->moveEntry(preferencesURL_.filename().string(), *to, retired); !moved) {
    return failWithFileError(moved.error());
  }
  removeRetiredFilesBut(*to, retired);
  return {};
}

// Every lease without a preferences file of its own ends here, so the files would pile up
// lease after lease: they are all alike, emptied files, and the latest one is enough. Best
// effort: the move above is done, and a file left now goes at the next retirement.
void HCIConfigurationStore::removeRetiredFilesBut(const HeldFolder& folder,
                                                  const std::string& kept) {
  auto names = folder.entryNames();
  if (!names) {
    return;
  }
  for (const std::string& name : *names) {
    if (name != kept && isRetiredFileName(name)) {
      (void)folder.removeFile(name);
    }
  }
}

HCIConfigurationStore::Result HCIConfigurationStore::reloadBluetoothDaemon() {
  if (!settings_.bluetoothReload) {
    return {};
  }
  const auto& command = *settings_.bluetoothReload;
  auto result = processes_.run(command.program, command.arguments, command.timeout);
  if (result.didTimeOut) {
    return failWith(HCIServiceErrorKind::bluetoothReloadFailed, -1);
  }
  if (result.exitStatus != 0) {
    return failWith(HCIServiceErrorKind::bluetoothReloadFailed, result.exitStatus);
  }
  return {};
}

HCIConfigurationStore::Result HCIConfigurationStore::restore() {
  if (settings_.effectiveUserId != 0) {
    return failWith(HCIServiceErrorKind::notRoot);
  }
  auto state = readState();
  if (!state) {
    return unexpected(state.error());
  }
  if (!state->active) {
    return {};
  }
  if (auto restored = restoreAuthorizationRight(*state); !restored) {
    return restored;
  }
  auto current = readProtectedFile(preferencesURL_);
  if (!current) {
    return unexpected(current.error());
  }
  auto action = AppleRemoteHCITraceConfiguration::restoreLiveButtonAction(
      state->originalPlistPresent, state->originalPlistData, *current);
  if (!action) {
    return unexpected(HCIStoreError(action.error()));
  }
  Result carried;
  if (const auto* write = std::get_if<RestoreWrite>(&*action)) {
    carried = writeRawPreferences(write->data);
  } else if (std::holds_alternative<RestoreMoveCurrentPreferencesToTrash>(*action)) {
    carried = archiveEmptyDiagnosticPreferences();
  }
  if (!carried) {
    return carried;
  }
  if (auto reloaded = reloadBluetoothDaemon(); !reloaded) {
    return reloaded;
  }
  return writeState(PersistedHCIState{});
}

}  // namespace lumaro::hci
