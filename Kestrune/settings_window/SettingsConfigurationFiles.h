#pragma once

// The about page's configuration files: the export of the complete configuration into a backup
// file the user places, and the import of a file the user picks (or opens in the Finder), which
// restores a complete backup after a confirmation or hands an older settings export to the
// coordinator. Each run is numbered by the page's counters, logged as a requested phase and one
// ending phase, and ends in the page's status; cancelling a panel or the confirmation writes
// nothing and sets no status, and the error that ended a run is neither shown nor logged. A role
// of the settings window over the services it is handed; its state is the about page's. Main
// queue only: the panels and the confirmation run modally.

#include <cstdint>
#include <span>
#include <string>

#include "Kestrune/settings/AppConfiguration.h"

namespace lumaro {
class FileWriter;
}  // namespace lumaro
namespace lumaro::platform {
class Alerts;
class BundleInformation;
}  // namespace lumaro::platform

namespace kestrune {

class ConfigurationExchange;
class GeneralPreferencesStore;
class LocalizationStore;
class MacroFeatureIntegration;
class SettingsEntryPoints;
class SettingsWindowCoordinator;
struct SettingsAboutPage;

class SettingsConfigurationFiles final {
 public:
  // Every reference outlives the role.
  struct Services {
    // The counters and the status.
    SettingsAboutPage& page;
    // Imports and restores, bringing the running application in line.
    SettingsWindowCoordinator& coordinator;
    // What the backup holds, and the check of one before it is restored.
    const ConfigurationExchange& configuration;
    // The interface language an import leaves.
    const GeneralPreferencesStore& preferences;
    // Makes the backup file's bytes.
    const MacroFeatureIntegration& macroFeature;
    // Names the version and build in the backup file, and the running version a backup must
    // suit.
    const lumaro::platform::BundleInformation& bundle;
    // The panels' and the confirmation's texts; takes an imported interface language.
    LocalizationStore& texts;
    // Applies imported Dock and status-item choices.
    SettingsEntryPoints& entryPoints;
    // The save and open panels and the confirmation.
    lumaro::platform::Alerts& alerts;
    // Puts the exported file in place whole.
    lumaro::FileWriter& fileWriter;
  };

  explicit SettingsConfigurationFiles(Services services) : services_(std::move(services)) {}
  SettingsConfigurationFiles(const SettingsConfigurationFiles&) = delete;
  SettingsConfigurationFiles& operator=(const SettingsConfigurationFiles&) = delete;

  // Clears the status, builds the backup, asks where it goes and writes it there atomically.
  void exportConfiguration();
  // Clears the status and asks for a file; a chosen one is imported, anything else ends
  // silently.
  void importConfiguration();
  // Imports the file at the path, which must be a local absolute path to a regular file of at
  // most kConfigurationFileSizeLimit bytes; the status is left alone until the run ends.
  void importConfiguration(const std::string& path);

 private:
  enum class ImportEnd { stored, cancelled };

  // The read, the route and the write of an import; cancelled when the user declines the
  // confirmation.
  ConfigurationResult<ImportEnd> importFile(const std::string& path);
  // Decodes and checks a complete backup, asks the user, then has the coordinator restore it.
  ConfigurationResult<ImportEnd> restoreBackup(std::span<const std::uint8_t> bytes);

  Services services_;
};

}  // namespace kestrune
