#pragma once

// A configuration store over a temporary root folder held as the helper holds its own (its
// Library folders made, the state directory not), the preference domains as files in it (as the
// helper has them, so a synchronised domain is the file the store reads), and simulated rights
// and reload program.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/system_preferences/linux/PlistFileSystemPreferences.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/HeldFolderAt.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace lumaro::hci::testbed {

inline const std::filesystem::path kReloadProgram = "/usr/libexec/k4t4t/reload-bluetooth";
inline constexpr std::string_view kRequirement = "identifier \"com.fernwick.k4t4t\"";

// The helper's kind of failure, when the failure is one.
inline std::optional<HCIServiceError> serviceErrorOf(const HCIStoreError& error) {
  if (const auto* service = std::get_if<HCIServiceError>(&error)) {
    return *service;
  }
  return std::nullopt;
}

template <class T>
std::optional<HCIServiceError> failureOf(const Expected<T, HCIStoreError>& result) {
  if (result.has_value()) {
    return std::nullopt;
  }
  return serviceErrorOf(result.error());
}

inline HCIServiceError kind(HCIServiceErrorKind k, std::int32_t status = 0) {
  return HCIServiceError{k, status};
}

inline Bytes binaryOf(platform::PropertyListDictionary dictionary) {
  return platform::propertyListBinary(platform::PropertyList(std::move(dictionary)));
}

// Makes the root folder's Library folders before the preferences look into them.
struct LibraryFolders {
  explicit LibraryFolders(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "Library/Preferences");
  }
};

class HCIStoreTestbed : public ::testing::Test {
 protected:
  HCIStoreTestbed() {
    std::filesystem::create_directories(root.path() / "Library/PrivilegedHelperTools");
    processes.installProgram(kReloadProgram, platform::SimChildProcesses::exitingWith(0));
    remake();
  }

  // A store with these settings, over the same world.
  void remake(std::optional<HCIConfigurationStoreSettings> changed = std::nullopt) {
    store = std::make_unique<HCIConfigurationStore>(changed.value_or(settings()), held, preferences,
                                                    rights, processes, writer, random);
  }

  HCIConfigurationStoreSettings settings() const {
    return HCIConfigurationStoreSettings{
        .rootFolder = root.path(),
        .effectiveUserId = 0,
        .clientRequirement = std::string(kRequirement),
        .preferredLanguages = {"en-GB"},
        .bluetoothReload = BluetoothReloadCommand{kReloadProgram, {}, fromSeconds(5)},
    };
  }

  // The debug domain as its file holds it.
  platform::PropertyListDictionary storedPreferences() const {
    auto bytes = readFile(store->preferencesURL());
    if (!bytes) {
      return {};
    }
    auto parsed = platform::parsePropertyList(*bytes);
    return parsed && parsed->isDictionary() ? *parsed->dictionaryIfAny()
                                            : platform::PropertyListDictionary{{"unreadable", 1}};
  }

  int reloadRuns() const { return static_cast<int>(processes.runs().size()); }

  test::TemporaryFolder root;
  LibraryFolders folders{root.path()};
  HeldFolders held = test::heldFolderAt(root.path());
  // Failing, every synchronisation of a domain is refused.
  test::FailingFileWriter preferencesWriter{false};
  platform::PlistFileSystemPreferences preferences{root.path() / "Library/Preferences", held,
                                                   preferencesWriter};
  platform::SimAuthorizationRights rights;
  platform::SimChildProcesses processes;
  test::FailingFileWriter writer{false};
  test::SequenceRandomSource random;
  std::unique_ptr<HCIConfigurationStore> store;
};

}  // namespace lumaro::hci::testbed
