#include "Kestrune/settings_window/SettingsConfigurationFiles.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/files/Files.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/ConfigurationExchange.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsEntryPoints.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Platform/alerts/Alerts.h"

namespace kestrune {

namespace {

constexpr std::string_view kBackupFileName = "lumaro-configurations.lumaro";
// An exported file is the user's document, readable as their other documents are.
constexpr mode_t kExportedFileMode = 0644;

std::int64_t nextOperation(SettingsState<std::int64_t>& sequence) {
  sequence = sequence.get() + 1;
  return sequence.get();
}

ConfigurationStatus status(std::string key, NoticeTier tier) {
  return ConfigurationStatus{LocalizedMessage{std::move(key), {}}, tier};
}

std::string exportLine(std::int64_t operationID, std::string_view fields) {
  return "CONFIGURATION EXPORT operation_id=" + std::to_string(operationID) + " " +
         std::string(fields);
}

std::string importLine(std::int64_t operationID, std::string_view fields) {
  return "CONFIGURATION IMPORT operation_id=" + std::to_string(operationID) + " " +
         std::string(fields);
}

bool isRefusal(const ConfigurationFailure& failure, AppConfigurationError error) {
  const auto* refusal = std::get_if<AppConfigurationError>(&failure);
  return refusal != nullptr && *refusal == error;
}

}  // namespace

// ---- Export ----

void SettingsConfigurationFiles::exportConfiguration() {
  SettingsAboutPage& page = services_.page;
  page.configurationStatus = std::nullopt;
  const std::int64_t id = nextOperation(page.configurationExportSequence);
  lumaro::writeLog(exportLine(id, "phase=requested"));

  const auto fail = [&](std::string_view stage) {
    lumaro::writeLog(
        exportLine(id, "phase=failed stage=" + std::string(stage) + " result=no_file_saved"));
    page.configurationStatus = status("configuration.export.write_failed", NoticeTier::error);
  };
  const ConfigurationResult<lumaro::Bytes> data =
      services_.macroFeature.exportedCompleteConfigurationData(services_.configuration,
                                                               services_.bundle);
  if (!data) {
    fail("prepare");
    return;
  }
  const LocalizationStore& texts = services_.texts;
  const std::optional<std::filesystem::path> location =
      services_.alerts.runSavePanel(lumaro::platform::SavePanelContent{
          .proposedName = std::string(kBackupFileName),
          .allowedExtensions = {"lumaro"},
          .title = texts.text("configuration.export.panel_title"),
          .prompt = texts.text("configuration.export.prompt"),
          .canCreateDirectories = true,
      });
  if (!location) {
    lumaro::writeLog(exportLine(id, "phase=cancelled result=no_write"));
    return;
  }
  if (!services_.fileWriter.writeAtomically(*location, *data, kExportedFileMode)) {
    fail("write");
    return;
  }
  lumaro::writeLog(exportLine(id, "phase=completed result=file_saved"));
  page.configurationStatus = status("configuration.export.success", NoticeTier::tip);
}

// ---- Import ----

void SettingsConfigurationFiles::importConfiguration() {
  services_.page.configurationStatus = std::nullopt;
  const LocalizationStore& texts = services_.texts;
  const std::optional<std::filesystem::path> location =
      services_.alerts.runOpenPanel(lumaro::platform::OpenPanelContent{
          .title = texts.text("configuration.import.panel_title"),
          .prompt = texts.text("configuration.import.prompt"),
          .allowedTypes = {"lumaro", "json"},
          .filesOnly = true,
          .oneSelection = true,
      });
  if (location) {
    importConfiguration(location->string());
  }
}

void SettingsConfigurationFiles::importConfiguration(const std::string& path) {
  SettingsAboutPage& page = services_.page;
  const std::int64_t id = nextOperation(page.configurationImportSequence);
  lumaro::writeLog(importLine(id, "phase=requested source=settings_or_finder"));

  const ConfigurationResult<ImportEnd> end = importFile(path);
  if (!end) {
    const ConfigurationFailure& failure = end.error();
    if (isRefusal(failure, AppConfigurationError::unsupportedVersion)) {
      lumaro::writeLog(
          importLine(id, "phase=failed result=no_write reason=unsupported_format_or_platform"));
      page.configurationStatus =
          status("configuration.import.unsupported_version", NoticeTier::error);
    } else if (isRefusal(failure, AppConfigurationError::unsafeVoiceKeyChange)) {
      lumaro::writeLog(importLine(id, "phase=failed result=no_write reason=voice_busy"));
      page.configurationStatus = status("configuration.import.voice_key_busy", NoticeTier::error);
    } else {
      lumaro::writeLog(
          importLine(id, "phase=failed result=not_completed reason=invalid_or_storage_failure"));
      page.configurationStatus = status("configuration.import.invalid_file", NoticeTier::error);
    }
    return;
  }
  if (*end == ImportEnd::cancelled) {
    lumaro::writeLog(importLine(id, "phase=cancelled result=no_write"));
    return;
  }
  lumaro::writeLog(importLine(id, "phase=completed result=stored"));
  // An imported interface language, Dock icon and status item take effect at once.
  services_.texts.select(services_.preferences.applicationLanguage.get());
  services_.entryPoints.syncEntryPointVisibility();
  page.configurationStatus = services_.configuration.configurationImportNotice.get()
                                 ? status("configuration.import.partial", NoticeTier::warning)
                                 : status("configuration.import.success", NoticeTier::tip);
}

ConfigurationResult<SettingsConfigurationFiles::ImportEnd> SettingsConfigurationFiles::importFile(
    const std::string& path) {
  const auto refused = configurationFailure(AppConfigurationError::invalidValues);
  // Only a local file is read, and only a regular one within the size limit: a FIFO or a device
  // is refused at once, and a larger file before any of it is read.
  if (path.empty() || !std::filesystem::path(path).is_absolute()) {
    return refused;
  }
  const auto bytes = lumaro::readRegularFile(path, kConfigurationFileSizeLimit);
  if (!bytes) {
    return refused;
  }
  const ConfigurationResult<ConfigurationImportRoute> route = routeConfigurationImport(*bytes);
  if (!route) {
    return configurationFailure(route.error());
  }
  if (*route == ConfigurationImportRoute::completeBackup) {
    return restoreBackup(*bytes);
  }
  if (ConfigurationResult<void> imported = services_.coordinator.importConfiguration(*bytes);
      !imported) {
    return configurationFailure(std::move(imported).error());
  }
  return ImportEnd::stored;
}

ConfigurationResult<SettingsConfigurationFiles::ImportEnd>
SettingsConfigurationFiles::restoreBackup(std::span<const std::uint8_t> bytes) {
  ConfigurationResult<MacConfigurationBackup> backup = MacConfigurationBackup::decode(
      bytes, "macOS", runningVersion(services_.bundle, services_.texts));
  if (!backup) {
    return configurationFailure(std::move(backup).error());
  }
  // Proven valid before the user is asked; the coordinator normalises it again when it restores.
  if (auto validated =
          services_.configuration.validatedCompleteConfigurationSnapshot(backup->configuration);
      !validated) {
    return configurationFailure(std::move(validated).error());
  }
  if (backup->components) {
    return configurationFailure(AppConfigurationError::unsupportedVersion);
  }
  const LocalizationStore& texts = services_.texts;
  const std::optional<std::size_t> answer =
      services_.alerts.runModal(lumaro::platform::AlertContent{
          .messageText = texts.text("configuration.import.restore_title"),
          .informativeText = texts.text("configuration.import.restore_detail"),
          .buttons = {texts.text("configuration.import.prompt"),
                      texts.text("configuration.import.cancel")},
          .accessory = std::nullopt,
      });
  if (answer != std::optional<std::size_t>(0)) {
    return ImportEnd::cancelled;
  }
  if (ConfigurationResult<void> restored =
          services_.coordinator.restoreCompleteConfiguration(*backup);
      !restored) {
    return configurationFailure(std::move(restored).error());
  }
  return ImportEnd::stored;
}

}  // namespace kestrune
