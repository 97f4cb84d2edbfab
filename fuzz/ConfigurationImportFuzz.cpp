// Fuzzes the configuration imports over arbitrary bytes on a fresh settings store: the
// personalised import either refuses the document whole or applies it with a report of known
// keys, and what it leaves exports to a document that imports without error; a complete
// snapshot that passes its check is restored without error. The store is loaded once per process
// (fuzz/FuzzSettingsStore.h).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>

#include "Kestrune/settings/ConfigurationExchange.h"
#include "fuzz/FuzzSettingsStore.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzWorkspace.h"

namespace {

void requireImport(bool condition) {
  if (!condition) {
    std::abort();
  }
}

const std::set<std::string> kReportedKeys{"buttonBindings",
                                          "buttonShortcuts",
                                          "buttonApplicationProfileIDs",
                                          "buttonRapidPressEnabled",
                                          "secondaryButtonBindings",
                                          "customApplicationProfiles",
                                          "selectedAudioDeviceUID",
                                          "continuousRecordingPowerBindingBackup",
                                          "unifiedBaseBindings",
                                          "interactionSettings",
                                          "buttonGestureTimingsByModel"};

// One application bundle is installed; fuzzed paths never reach the host's file system.
lumaro::fuzz::FuzzSettingsStore& importFuzzStore() {
  // Never destroyed: it outlives every input, and the process ends right after the last.
  static auto* workspace = new lumaro::fuzz::FuzzWorkspace(
      std::map<std::filesystem::path, std::string>{{"/Applications/Notes.app", "com.apple.Notes"}});
  static auto* store = new lumaro::fuzz::FuzzSettingsStore(*workspace);
  return *store;
}

}  // namespace

LUMARO_FUZZ_TARGET(configuration_import)(const std::uint8_t* data, std::size_t size) {
  // However the input ends, the next one meets the store as a first load leaves it.
  struct RestoreStore {
    ~RestoreStore() { importFuzzStore().restoreAfterInput(); }
  } restoreStore;
  kestrune::AppSettings* settings = &importFuzzStore().settings();

  const std::span<const std::uint8_t> bytes(data, size);
  if (settings->configuration().importConfiguration(bytes)) {
    if (const auto& notice = settings->configuration().configurationImportNotice.get()) {
      const auto& keys = notice->rejectedEntryStorageKeys;
      requireImport(std::ranges::is_sorted(keys) && std::ranges::adjacent_find(keys) == keys.end());
      requireImport(
          std::ranges::all_of(keys, [](const auto& key) { return kReportedKeys.contains(key); }));
      requireImport(std::ranges::is_sorted(notice->applicationsMissingOnThisMac));
    }
    auto exported = settings->configuration().exportedConfigurationData();
    requireImport(exported.has_value());
    requireImport(settings->configuration().importConfiguration(*exported).has_value());
  }
  if (auto normalised = settings->configuration().validatedCompleteConfigurationSnapshot(bytes)) {
    requireImport(settings->configuration().applyPortableLocalSnapshot(*normalised).has_value());
  }
  return 0;
}
