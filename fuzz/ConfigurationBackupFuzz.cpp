// Fuzzes the reading of files opened for a configuration import: the two routers never fail
// hard and agree on what is a backup, a backup that reads once is written and read back to the
// same parts, and every part it gives is a JSON collection.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "Foundation/json/Json.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "fuzz/FuzzTarget.h"

namespace {

void requireBackup(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool isCollection(const lumaro::Bytes& bytes) {
  auto json = lumaro::json::parse(lumaro::stringOf(bytes));
  return json && (json->is_object() || json->is_array());
}

}  // namespace

LUMARO_FUZZ_TARGET(configuration_backup)(const std::uint8_t* data, std::size_t size) {
  using kestrune::MacConfigurationBackup;
  const std::span<const std::uint8_t> bytes(data, size);
  using kestrune::ConfigurationImportDestination;
  using kestrune::ConfigurationImportRoute;
  const auto destination = kestrune::detectConfigurationImportDestination(bytes);
  const auto route = kestrune::routeConfigurationImport(bytes);
  // The about page restores only what the Finder's router also takes for a configuration.
  if (route && *route == ConfigurationImportRoute::completeBackup) {
    requireBackup(destination == ConfigurationImportDestination::completeConfiguration);
  }
  auto backup = MacConfigurationBackup::decode(bytes, "macOS", "2.0.0");
  if (!backup) {
    return 0;
  }
  requireBackup(route == ConfigurationImportRoute::completeBackup);
  requireBackup(isCollection(backup->configuration));
  requireBackup(!backup->components || isCollection(*backup->components));
  // What reads once is a backup of this build's own kind.
  requireBackup(destination == ConfigurationImportDestination::completeConfiguration);
  auto written = backup->encoded("2.0.0", "fuzz");
  if (!written) {
    return 0;  // re-indented past the size limit
  }
  requireBackup(MacConfigurationBackup::decode(*written, "macOS", "2.0.0") == *backup);
  return 0;
}
