// Fuzzes the configuration imports over arbitrary bytes on a fresh settings store: the
// personalised import either refuses the document whole or applies it with a report of known
// keys, and what it leaves exports to a document that imports without error; a complete
// snapshot that passes its check is restored without error.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "fuzz/FuzzWorkspace.h"

namespace {

class ImportFuzzEventSink final : public kestrune::PublicDiagnosticEventSink {
 public:
  void record(const kestrune::PublicDiagnosticEvent&) override {}
};

class ImportFuzzRandomSource final : public lumaro::platform::RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override { std::ranges::fill(out, std::uint8_t{0x3C}); }
};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::platform::InMemoryDefaultsBackend memory;
  lumaro::platform::UserDefaults defaults(memory, "com.fernwick.k4t4t");
  kestrune::ScrollRegionTargetStore scrollRegions;
  ImportFuzzEventSink events;
  ImportFuzzRandomSource random;
  lumaro::VirtualClock clock;
  // One application bundle is installed; fuzzed paths never reach the host's file system.
  lumaro::fuzz::FuzzWorkspace workspace(
      std::map<std::filesystem::path, std::string>{{"/Applications/Notes.app", "com.apple.Notes"}});
  auto settings = std::make_unique<kestrune::AppSettings>(
      kestrune::AppSettings::Services{defaults, scrollRegions, events, random, clock, workspace});

  const std::span<const std::uint8_t> bytes(data, size);
  if (settings->importConfiguration(bytes)) {
    if (const auto& notice = settings->configurationImportNotice.get()) {
      const auto& keys = notice->rejectedEntryStorageKeys;
      requireImport(std::ranges::is_sorted(keys) && std::ranges::adjacent_find(keys) == keys.end());
      requireImport(
          std::ranges::all_of(keys, [](const auto& key) { return kReportedKeys.contains(key); }));
      requireImport(std::ranges::is_sorted(notice->applicationsMissingOnThisMac));
    }
    auto exported = settings->exportedConfigurationData();
    requireImport(exported.has_value());
    requireImport(settings->importConfiguration(*exported).has_value());
  }
  if (auto normalised = settings->validatedCompleteConfigurationSnapshot(bytes)) {
    requireImport(settings->applyPortableLocalSnapshot(*normalised).has_value());
  }
  return 0;
}
