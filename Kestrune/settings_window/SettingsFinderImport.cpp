#include "Kestrune/settings_window/SettingsFinderImport.h"

#include "Foundation/files/Files.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"

namespace kestrune {

lumaro::Expected<ConfigurationImportDestination, FinderImportFailure> classifyFinderImport(
    const ButtonProfileImportRequest& request) {
  const auto path = request.localFilePath();
  if (!path) {
    return lumaro::unexpected(FinderImportFailure::notALocalFile);
  }
  const auto bytes = lumaro::readRegularFile(*path, kConfigurationFileSizeLimit);
  if (!bytes) {
    return lumaro::unexpected(FinderImportFailure::unreadable);
  }
  const auto destination = detectConfigurationImportDestination(*bytes);
  if (!destination) {
    return lumaro::unexpected(FinderImportFailure::unknownKind);
  }
  return *destination;
}

}  // namespace kestrune
