#include "k4t4tK4HCIService/HCIConfigurationStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIJournalDirectory.h"
#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"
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

Unexpected<HCIStoreError> failWithErrno(int code = errno) {
  return unexpected(HCIStoreError(posixError(code)));
}

Unexpected<HCIStoreError> propertyListReadFailure() {
  return unexpected(HCIStoreError(propertyListReadError()));
}

}  // namespace

HCIConfigurationStore::HCIConfigurationStore(HCIConfigurationStoreSettings settings,
                                             platform::SystemPreferences& preferences,
                                             platform::AuthorizationRights& rights,
                                             platform::ChildProcesses& processes,
                                             FileWriter& writer, platform::RandomSource& random)
    : settings_(std::move(settings)),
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
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) {
      return std::optional<Bytes>();
    }
    return failWithErrno();
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != 0 || (status.st_mode & 022) != 0 ||
      static_cast<std::uintmax_t>(status.st_size) > maximumProtectedFileSize) {
    return failWith(HCIServiceErrorKind::conflictingConfiguration);
  }
  auto descriptor = openNoFollow(file, O_RDONLY | O_NONBLOCK);
  if (!descriptor) {
    return unexpected(HCIStoreError(systemError(descriptor.error())));
  }
  auto bytes = readAll(descriptor->get(), file);
  if (!bytes) {
    return unexpected(HCIStoreError(systemError(bytes.error())));
  }
  return std::optional<Bytes>(std::move(*bytes));
}

HCIConfigurationStore::Result HCIConfigurationStore::verifyStateDirectory() {
  struct stat status {};
  if (::lstat(stateDirectoryURL_.c_str(), &status) != 0) {
    return failWithErrno();
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != 0 || (status.st_mode & 07777) != 0700) {
    return failWith(HCIServiceErrorKind::conflictingConfiguration);
  }
  return {};
}

Expected<PersistedHCIState, HCIStoreError> HCIConfigurationStore::readState() {
  struct stat status {};
  if (::lstat(stateURL_.c_str(), &status) != 0 && errno == ENOENT) {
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
  if (auto made = AppleRemoteHCIJournalDirectory::ensureExists(stateDirectoryURL_); !made) {
    return unexpected(HCIStoreError(made.error()));
  }
  if (auto verified = verifyStateDirectory(); !verified) {
    return verified;
  }
  Bytes bytes = encodePersistedHCIState(state);
  if (auto written = writer_.writeAtomically(stateURL_, bytes, 0600); !written) {
    return unexpected(HCIStoreError(systemError(written.error())));
  }
  if (::lchown(stateURL_.c_str(), 0, 0) != 0) {
    return failWithErrno();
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
  if (::lchown(preferencesURL_.c_str(), 0, 0) != 0) {
    return failWithErrno();
  }
  return {};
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
  fs::path retired = stateDirectoryURL_ /
                     ("retired-empty-" + platform::randomUuid(random_).uuidString() + ".plist");
  if (::rename(preferencesURL_.c_str(), retired.c_str()) != 0) {
    return failWithErrno();
  }
  return {};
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
