// The about page's configuration export and import on the scripted panels and the recording
// coordinator, whose import and restore go to the in-memory settings store as the application's
// own do: the numbered log lines, the status, the panels and the confirmation, the size limit
// and the files that are no regular files, each route and refusal, and a backup that restores
// the settings it was made from. The exported file passes the backup's schema (python3-jsonschema)
// and Python's JSON reader.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/files/Files.h"
#include "Foundation/json/Json.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using lumaro::json::Json;
using Lines = std::vector<std::string>;

constexpr const char* kImportRequested =
    "CONFIGURATION IMPORT operation_id=1 phase=requested source=settings_or_finder";
constexpr const char* kImportInvalid =
    "CONFIGURATION IMPORT operation_id=1 phase=failed result=not_completed "
    "reason=invalid_or_storage_failure";
constexpr const char* kImportUnsupported =
    "CONFIGURATION IMPORT operation_id=1 phase=failed result=no_write "
    "reason=unsupported_format_or_platform";
constexpr const char* kImportStored =
    "CONFIGURATION IMPORT operation_id=1 phase=completed result=stored";

ConfigurationStatus statusOf(std::string key, NoticeTier tier) {
  return ConfigurationStatus{LocalizedMessage{std::move(key), {}}, tier};
}

Json parsedJson(const lumaro::Bytes& bytes) {
  return *lumaro::json::parse(lumaro::stringOf(bytes));
}

class SettingsConfigurationFilesTest : public SettingsViewTest {
 protected:
  SettingsConfigurationFilesTest() {
    lumaro::platform::PropertyListDictionary info;
    info["CFBundleShortVersionString"] = lumaro::platform::PropertyList(std::string("2.1.0"));
    info["CFBundleVersion"] = lumaro::platform::PropertyList(std::string("57"));
    bundle = lumaro::platform::BundleInformation(info);
    // The coordinator's import and restore, over the store, as the application's own are.
    coordinator.window.importAnswer = [this](std::span<const std::uint8_t> data) {
      return settings->configuration().importConfiguration(data);
    };
    coordinator.window.restoreAnswer =
        [this](const MacConfigurationBackup& backup) -> ConfigurationResult<void> {
      auto validated =
          settings->configuration().validatedCompleteConfigurationSnapshot(backup.configuration);
      if (!validated) {
        return configurationFailure(validated.error());
      }
      return settings->configuration().applyPortableLocalSnapshot(*validated);
    };
    showView(SettingsSection::about());
    log.clear();
  }

  std::filesystem::path file(const std::string& name, const lumaro::Bytes& contents) {
    const auto path = folder / name;
    EXPECT_TRUE(lumaro::writeFileAtomically(path, contents));
    return path;
  }
  std::filesystem::path file(const std::string& name, const Json& contents) {
    return file(name, lumaro::bytesOf(contents.dump()));
  }
  // Imports the file through the open panel.
  void importThroughThePanel(const std::filesystem::path& path) {
    alerts.answerNextOpenPanel(path);
    view->importConfiguration();
  }
  // A backup of the settings as the export writes it, written by the view through the panel.
  lumaro::Bytes exportedBackup() {
    const auto path = folder / "exported.lumaro";
    alerts.answerNextSavePanel(path);
    view->exportConfiguration();
    auto bytes = lumaro::readFile(path);
    EXPECT_TRUE(bytes);
    log.clear();
    return bytes.value_or(lumaro::Bytes{});
  }
  // An older settings export of the settings, with the change.
  Json olderExport(const Json& change = Json::object()) {
    Json document = parsedJson(*settings->configuration().exportedConfigurationData());
    document.update(change);
    return document;
  }
  std::vector<std::string> coordinatorCalls() const {
    std::vector<std::string> imports;
    for (const auto& call : calls) {
      if (call.find("Configuration") != std::string::npos) {
        imports.push_back(call);
      }
    }
    return imports;
  }
};

TEST_F(SettingsConfigurationFilesTest, ACancelledExportWritesNothingAndTheNextIsNumberedOnFromIt) {
  view->about().configurationStatus = statusOf("configuration.import.success", NoticeTier::tip);
  view->exportConfiguration();
  EXPECT_EQ(log.lines(), (Lines{"CONFIGURATION EXPORT operation_id=1 phase=requested",
                                "CONFIGURATION EXPORT operation_id=1 phase=cancelled "
                                "result=no_write"}));
  EXPECT_EQ(status(), std::nullopt);
  ASSERT_EQ(alerts.savePanels().size(), 1u);
  EXPECT_EQ(alerts.savePanels()[0], (lumaro::platform::SavePanelContent{
                                        .proposedName = "lumaro-configurations.lumaro",
                                        .allowedExtensions = {"lumaro"},
                                        .title = texts.text("configuration.export.panel_title"),
                                        .prompt = texts.text("configuration.export.prompt"),
                                        .canCreateDirectories = true,
                                    }));

  log.clear();
  const auto path = folder / "backup.lumaro";
  alerts.answerNextSavePanel(path);
  view->exportConfiguration();
  EXPECT_EQ(log.lines(), (Lines{"CONFIGURATION EXPORT operation_id=2 phase=requested",
                                "CONFIGURATION EXPORT operation_id=2 phase=completed "
                                "result=file_saved"}));
  EXPECT_EQ(status(), statusOf("configuration.export.success", NoticeTier::tip));
  const auto written = lumaro::readFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(MacConfigurationBackup::decode(*written, "macOS", "2.1.0")->configuration,
            MacConfigurationBackup::decode(
                *macroFeature.exportedCompleteConfigurationData(settings->configuration(), bundle),
                "macOS", "2.1.0")
                ->configuration);
}

TEST_F(SettingsConfigurationFilesTest, AnExportThatCannotBePreparedOrWrittenFails) {
  const Lines failedWrite{"CONFIGURATION EXPORT operation_id=1 phase=requested",
                          "CONFIGURATION EXPORT operation_id=1 phase=failed stage=write "
                          "result=no_file_saved"};
  fileWriter.fails = true;
  alerts.answerNextSavePanel(folder / "backup.lumaro");
  view->exportConfiguration();
  EXPECT_EQ(log.lines(), failedWrite);
  EXPECT_EQ(status(), statusOf("configuration.export.write_failed", NoticeTier::error));
  EXPECT_FALSE(std::filesystem::exists(folder / "backup.lumaro"));

  // A feature's data that cannot be taken: no panel is shown.
  log.clear();
  StubConfigurationSupplement supplement;
  settings->configuration().setConfigurationSupplement(&supplement);
  supplement.snapshotAnswer =
      []() -> lumaro::Expected<std::optional<lumaro::Bytes>, ConfigurationSupplementError> {
    return lumaro::Unexpected<ConfigurationSupplementError>({"locked"});
  };
  view->exportConfiguration();
  EXPECT_EQ(log.lines(), (Lines{"CONFIGURATION EXPORT operation_id=2 phase=requested",
                                "CONFIGURATION EXPORT operation_id=2 phase=failed stage=prepare "
                                "result=no_file_saved"}));
  EXPECT_EQ(status(), statusOf("configuration.export.write_failed", NoticeTier::error));
  EXPECT_EQ(alerts.savePanels().size(), 1u);
}

TEST_F(SettingsConfigurationFilesTest, TheExportedFilePassesTheSchemaAndPythonsReader) {
  settings->preferences().showDockIcon = false;
  file("backup.lumaro", exportedBackup());
  constexpr const char* python = "/usr/bin/python3";
  ASSERT_TRUE(std::filesystem::exists(python)) << python << " is needed for this check";
  const std::string path = (folder / "backup.lumaro").string();
  const std::string schema =
      (lumaro::test::sourceRoot() / "tests/Kestrune/settings/configuration_backup_schema.py")
          .string();
  for (const std::string& command :
       {std::string(python) + " '" + schema + "' '" + path + "'",
        std::string(python) + " -m json.tool '" + path + "' >/dev/null"}) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

TEST_F(SettingsConfigurationFilesTest, AnExportThenAnImportOfItsFileRestoresTheSettings) {
  settings->preferences().showDockIcon = false;
  settings->voiceAudio().outputVolumePercent = 420;
  settings->preferences().applicationLanguage = AppLanguage::english;
  const auto before = settings->configuration().completeConfigurationSnapshot();
  const auto path = file("backup.lumaro", exportedBackup());

  settings->preferences().showDockIcon = true;
  settings->voiceAudio().outputVolumePercent = 900;
  settings->preferences().applicationLanguage = AppLanguage::simplifiedChinese;
  alerts.answerNext(0);
  importThroughThePanel(path);
  EXPECT_EQ(log.lines(), (Lines{kImportRequested, kImportStored}));
  ASSERT_EQ(alerts.shown().size(), 1u);
  EXPECT_EQ(alerts.shown()[0],
            (lumaro::platform::AlertContent{
                .messageText = texts.text("configuration.import.restore_title"),
                .informativeText = texts.text("configuration.import.restore_detail"),
                .buttons = {texts.text("configuration.import.prompt"),
                            texts.text("configuration.import.cancel")},
                .accessory = std::nullopt,
            }));
  EXPECT_EQ(settings->configuration().completeConfigurationSnapshot(), before);
  EXPECT_EQ(status(), statusOf("configuration.import.success", NoticeTier::tip));
  EXPECT_EQ(entryPoints.calls, Lines{"syncEntryPointVisibility"});
  EXPECT_EQ(coordinatorCalls(), Lines{"restoreCompleteConfiguration"});
  ASSERT_EQ(alerts.openPanels().size(), 1u);
  EXPECT_EQ(alerts.openPanels()[0], (lumaro::platform::OpenPanelContent{
                                        .title = texts.text("configuration.import.panel_title"),
                                        .prompt = texts.text("configuration.import.prompt"),
                                        .allowedTypes = {"lumaro", "json"},
                                        .filesOnly = true,
                                        .oneSelection = true,
                                    }));
}

TEST_F(SettingsConfigurationFilesTest, DecliningTheRestoreOrTheOpenPanelChangesNothing) {
  const auto path = file("backup.lumaro", exportedBackup());
  settings->voiceAudio().outputVolumePercent = 900;
  const ConfigurationStatus earlier = statusOf("configuration.export.success", NoticeTier::tip);
  view->about().configurationStatus = earlier;
  // The second button, as the Finder route asks it.
  alerts.answerNext(1);
  view->importConfiguration(path.string());
  EXPECT_EQ(log.lines(), (Lines{kImportRequested,
                                "CONFIGURATION IMPORT operation_id=1 phase=cancelled "
                                "result=no_write"}));
  EXPECT_EQ(settings->voiceAudio().outputVolumePercent.get(), 900);
  EXPECT_EQ(status(), earlier);
  EXPECT_TRUE(coordinatorCalls().empty());

  // A cancelled open panel logs nothing and leaves no status.
  log.clear();
  view->importConfiguration();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(status(), std::nullopt);
  EXPECT_EQ(view->about().configurationImportSequence.get(), 1);
}

TEST_F(SettingsConfigurationFilesTest, TheSizeLimitHoldsAndWhatIsNoRegularFileIsRefusedAtOnce) {
  // Valid JSON padded with spaces to the size.
  const auto padded = [](std::size_t size) {
    std::string text = R"({"formatVersion":2})";
    text.insert(1, size - text.size(), ' ');
    return lumaro::bytesOf(text);
  };
  const auto over = file("over.json", padded(kConfigurationFileSizeLimit + 1));
  importThroughThePanel(over);
  EXPECT_EQ(log.lines(), (Lines{kImportRequested, kImportInvalid}));
  EXPECT_EQ(status(), statusOf("configuration.import.invalid_file", NoticeTier::error));
  EXPECT_TRUE(coordinatorCalls().empty());
  std::filesystem::remove(over);

  // Exactly at the limit: read whole and handed to the older settings import.
  file("full.json", padded(kConfigurationFileSizeLimit));
  coordinator.window.importAnswer = {};
  importThroughThePanel(folder / "full.json");
  EXPECT_EQ(coordinatorCalls(), Lines{"importConfiguration"});
  EXPECT_EQ(status(), statusOf("configuration.import.success", NoticeTier::tip));
  std::filesystem::remove(folder / "full.json");

  const auto fifo = folder / "configuration.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo.string(), std::string("/dev/zero"), folder.path().string(),
                                  std::string("configuration.json"), std::string()}) {
    SCOPED_TRACE(path);
    showView(SettingsSection::about());
    log.clear();
    calls.clear();
    view->importConfiguration(path);
    EXPECT_EQ(log.lines(), (Lines{kImportRequested, kImportInvalid}));
    EXPECT_EQ(status(), statusOf("configuration.import.invalid_file", NoticeTier::error));
    EXPECT_TRUE(coordinatorCalls().empty());
  }
}

TEST_F(SettingsConfigurationFilesTest, EachRouteEndsInItsStatus) {
  const Json backup = parsedJson(exportedBackup());
  Json withComponents = backup;
  withComponents["components"] = {{"macros", Json::array()}};
  Json otherPlatform = backup;
  otherPlatform["platform"] = "windows";
  Json invalidConfiguration = backup;
  invalidConfiguration["configuration"] = {{"showDockIcon", "sometimes"}};

  struct Case {
    const char* name;
    Json file;
    ConfigurationStatus status;
    const char* logLine;
    Lines coordinator;
  };
  const ConfigurationStatus unsupported =
      statusOf("configuration.import.unsupported_version", NoticeTier::error);
  const ConfigurationStatus invalid =
      statusOf("configuration.import.invalid_file", NoticeTier::error);
  const Case cases[] = {
      {"transfer file",
       {{"format", "lumaro-transfer"}, {"type", "personalBackup"}},
       unsupported,
       kImportUnsupported,
       {}},
      {"not an object", Json::array({1, 2}), invalid, kImportInvalid, {"importConfiguration"}},
      {"older export whose format is no text",
       olderExport({{"format", 7}}),
       statusOf("configuration.import.success", NoticeTier::tip),
       kImportStored,
       {"importConfiguration"}},
      {"older export of version 3",
       olderExport({{"formatVersion", 3}}),
       unsupported,
       kImportUnsupported,
       {"importConfiguration"}},
      {"backup with components", withComponents, unsupported, kImportUnsupported, {}},
      {"backup of another platform", otherPlatform, unsupported, kImportUnsupported, {}},
      {"backup whose configuration is invalid", invalidConfiguration, invalid, kImportInvalid, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showView(SettingsSection::about());
    log.clear();
    calls.clear();
    const auto shownBefore = alerts.shown().size();
    importThroughThePanel(file("import.json", c.file));
    EXPECT_EQ(log.lines(), (Lines{kImportRequested, c.logLine}));
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(coordinatorCalls(), c.coordinator);
    EXPECT_EQ(alerts.shown().size(), shownBefore) << "refused before the confirmation";
  }
}

TEST_F(SettingsConfigurationFilesTest, AnOlderExportAppliesItsLanguageAtOnceOrReportsWhatItLeft) {
  const auto chinese = file("chinese.json", olderExport({{"applicationLanguage", "zh-Hans"}}));
  importThroughThePanel(chinese);
  EXPECT_EQ(log.lines(), (Lines{kImportRequested, kImportStored}));
  EXPECT_EQ(settings->preferences().applicationLanguage.get(), AppLanguage::simplifiedChinese);
  EXPECT_EQ(texts.text("configuration.import.cancel"), "取消");
  EXPECT_EQ(entryPoints.calls, Lines{"syncEntryPointVisibility"});
  EXPECT_EQ(status(), statusOf("configuration.import.success", NoticeTier::tip));
  EXPECT_TRUE(alerts.shown().empty());

  // Entries the import dropped make the status a warning.
  coordinator.window.importAnswer =
      [this](std::span<const std::uint8_t>) -> ConfigurationResult<void> {
    settings->configuration().configurationImportNotice =
        ConfigurationImportReport{{"buttonBindings"}, {}};
    return {};
  };
  importThroughThePanel(chinese);
  EXPECT_EQ(status(), statusOf("configuration.import.partial", NoticeTier::warning));
}

TEST_F(SettingsConfigurationFilesTest, AnImportRefusedWhileVoiceIsBusySaysSo) {
  const auto older = file("older.json", olderExport({{"voiceKeyMode", "left_option"}}));
  const auto backup = file("backup.lumaro", exportedBackup());
  coordinator.window.importAnswer = [](std::span<const std::uint8_t>) -> ConfigurationResult<void> {
    return configurationFailure(AppConfigurationError::unsafeVoiceKeyChange);
  };
  coordinator.window.restoreAnswer =
      [](const MacConfigurationBackup&) -> ConfigurationResult<void> {
    return configurationFailure(AppConfigurationError::unsafeVoiceKeyChange);
  };
  alerts.answerNext(0);
  for (const auto& path : {older, backup}) {
    log.clear();
    view->importConfiguration(path.string());
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.lines()[1].ends_with("phase=failed result=no_write reason=voice_busy"))
        << log.lines()[1];
    EXPECT_EQ(status(), statusOf("configuration.import.voice_key_busy", NoticeTier::error));
  }
  EXPECT_TRUE(entryPoints.calls.empty());
}

}  // namespace
}  // namespace kestrune::test
