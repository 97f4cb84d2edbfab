// The personalised configuration: its export, the whole-document check and the import that
// applies a document entry by entry, reporting what it dropped.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Log.h"
#include "Foundation/json/Json.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "tests/support/settings/ConfigurationDocuments.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::json::Json;
using test::SettingsDomain;

using test::minimalConfigurationDocument;

lumaro::Bytes bytesOf(const Json& document) {
  return lumaro::bytesOf(lumaro::json::dump(document));
}

Json parsed(const lumaro::Bytes& bytes) {
  return *lumaro::json::parse(lumaro::stringOf(bytes));
}

class PersonalizedConfiguration : public testing::Test {
 protected:
  ConfigurationResult<void> import(const Json& document) {
    return settings->configuration().importConfiguration(bytesOf(document));
  }
  std::vector<std::string> rejectedKeys() const {
    const auto& notice = settings->configuration().configurationImportNotice.get();
    return notice ? notice->rejectedEntryStorageKeys : std::vector<std::string>{};
  }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings = domain.load();
};

TEST_F(PersonalizedConfiguration, WholeDocumentCheck) {
  struct Case {
    const char* name;
    Json change;
    std::optional<AppConfigurationError> refusal;
  };
  const Case cases[] = {
      {"version 1 with the required members only", Json::object(), std::nullopt},
      {"version 3", {{"formatVersion", 3}}, AppConfigurationError::unsupportedVersion},
      {"gain -60", {{"gainDB", -60}}, std::nullopt},
      {"gain 24", {{"gainDB", 24}}, std::nullopt},
      {"gain -60.5", {{"gainDB", -60.5}}, AppConfigurationError::invalidValues},
      {"gain 24.01", {{"gainDB", 24.01}}, AppConfigurationError::invalidValues},
      {"level 1000", {{"outputVolumePercent", 1000}}, std::nullopt},
      {"level 1000.5", {{"outputVolumePercent", 1000.5}}, AppConfigurationError::invalidValues},
      {"level -1", {{"outputVolumePercent", -1}}, AppConfigurationError::invalidValues},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json document = minimalConfigurationDocument();
    document.update(c.change);
    auto checked = ConfigurationExchange::validatedConfiguration(bytesOf(document));
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), ConfigurationFailure(*c.refusal));
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

TEST_F(PersonalizedConfiguration, UnreadableDocumentsFailWithTheDecoderErrorAndChangeNothing) {
  Json missingMember = minimalConfigurationDocument();
  missingMember.erase("showDockIcon");
  Json unknownAction = minimalConfigurationDocument();
  unknownAction["buttonBindings"] = {{"ok", "teleport"}};
  Json unknownVoiceKey = minimalConfigurationDocument();
  unknownVoiceKey["voiceKeyMode"] = "caps_lock";
  Json wrongType = minimalConfigurationDocument();
  wrongType["customMappingEnabled"] = "yes";
  const std::pair<const char*, lumaro::Bytes> cases[] = {
      {"not JSON", lumaro::bytesOf("{\"formatVersion\":")},
      {"missing member", bytesOf(missingMember)},
      {"unknown action", bytesOf(unknownAction)},
      {"unknown voice key", bytesOf(unknownVoiceKey)},
      {"wrong type", bytesOf(wrongType)},
      {"deep nesting", lumaro::bytesOf(std::string(300, '[') + std::string(300, ']'))},
  };
  settings->preferences().showDockIcon = true;
  const ConfigurationImportReport earlier{{"buttonBindings"}, {}};
  settings->configuration().configurationImportNotice = earlier;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    auto imported = settings->configuration().importConfiguration(bytes);
    ASSERT_FALSE(imported);
    EXPECT_TRUE(std::holds_alternative<lumaro::json::DecodeError>(imported.error()));
    EXPECT_FALSE(settings->configuration().voiceKeyConfigurationState(bytes));
  }
  EXPECT_TRUE(settings->preferences().showDockIcon.get());
  EXPECT_EQ(settings->configuration().configurationImportNotice.get(), earlier);
}

// As for a backup: past the limit nothing is parsed (130 MB took 72 s and 1.8 GB to refuse).
TEST_F(PersonalizedConfiguration, ADocumentPastTheSizeLimitIsRefusedBeforeParsing) {
  lumaro::Bytes large = bytesOf(minimalConfigurationDocument());
  large.back() = ' ';
  large.resize(kConfigurationFileSizeLimit, ' ');
  large.back() = '}';
  ASSERT_TRUE(
      settings->configuration().voiceKeyConfigurationState(large));  // at the limit it is read

  large.insert(large.end() - 1, ' ');
  settings->preferences().showDockIcon = true;
  auto imported = settings->configuration().importConfiguration(large);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error(), ConfigurationFailure(AppConfigurationError::invalidValues));
  EXPECT_FALSE(settings->configuration().voiceKeyConfigurationState(large));
  EXPECT_TRUE(settings->preferences().showDockIcon.get());
}

TEST_F(PersonalizedConfiguration, ExportedDocumentReadsBackIntoAFreshStore) {
  settings->voiceAudio().outputVolumePercent = 250;
  settings->voiceAudio().selectedAudioDeviceUID = "USBHeadset";
  settings->voiceAudio().macMicrophoneInputUID = "BuiltInMic";
  settings->voiceAudio().macMicrophoneShortcut = CustomKeyboardShortcut::withModifierFlags(
      49, ModifierFlags::control | ModifierFlags::option, "Space");
  settings->preferences().customMappingEnabled = true;
  settings->profiles().setAction(ButtonAction::commandCopy, RemoteButton::ok);
  settings->profiles().setShortcut(CustomKeyboardShortcut{0, 0x100000, "A"}, RemoteButton::menu);
  settings->profiles().setAction(ButtonAction::pageUp, RemoteButton::up,
                                 ButtonTrigger::doubleClick);
  settings->profiles().setAllowsRapidPress(true, RemoteButton::volumeUp);
  settings->preferences().applicationLanguage = AppLanguage::simplifiedChinese;
  settings->preferences().appIconIdentifier = AppIconIdentifier::standard();
  settings->preferences().showDockIcon = false;
  settings->preferences().showStatusBarIcon = false;
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;

  auto exported = settings->configuration().exportedConfigurationData();
  ASSERT_TRUE(exported);
  const Json document = parsed(*exported);
  EXPECT_EQ(document["formatVersion"], 2);
  EXPECT_GE(document["gainDB"].get<double>(), -60);
  EXPECT_LE(document["gainDB"].get<double>(), 20);
  EXPECT_FALSE(document.contains("buttonGestureLearningsByModel"));
  EXPECT_FALSE(document.contains("continuousRecordingPowerBindingBackup"));
  // Pretty printed with sorted keys.
  EXPECT_TRUE(lumaro::stringOf(*exported).starts_with("{\n  \"appIconIdentifier\" : "));

  SettingsDomain other;
  auto restored = other.load();
  ASSERT_TRUE(restored->configuration().importConfiguration(*exported));
  EXPECT_EQ(restored->configuration().configurationImportNotice.get(), std::nullopt);
  EXPECT_EQ(restored->voiceAudio().outputVolumePercent.get(), 250);
  EXPECT_EQ(restored->voiceAudio().selectedAudioDeviceUID.get(), "USBHeadset");
  EXPECT_EQ(restored->voiceAudio().macMicrophoneInputUID.get(), "BuiltInMic");
  EXPECT_EQ(restored->voiceAudio().macMicrophoneShortcut.get(),
            settings->voiceAudio().macMicrophoneShortcut.get());
  EXPECT_EQ(restored->profiles().buttonBindings.get(), settings->profiles().buttonBindings.get());
  EXPECT_EQ(restored->profiles().buttonShortcuts.get(), settings->profiles().buttonShortcuts.get());
  EXPECT_EQ(restored->profiles().secondaryButtonBindings.get(),
            settings->profiles().secondaryButtonBindings.get());
  EXPECT_EQ(restored->profiles().buttonRapidPressEnabled.get(),
            settings->profiles().buttonRapidPressEnabled.get());
  EXPECT_EQ(restored->profiles().unifiedBaseBindings.get(),
            settings->profiles().unifiedBaseBindings.get());
  EXPECT_EQ(restored->interaction().interactionSettings.get(),
            settings->interaction().interactionSettings.get());
  EXPECT_EQ(restored->preferences().applicationLanguage.get(), AppLanguage::simplifiedChinese);
  EXPECT_EQ(restored->preferences().appIconIdentifier.get(), AppIconIdentifier::standard());
  EXPECT_FALSE(restored->preferences().showDockIcon.get());
  EXPECT_FALSE(restored->preferences().showStatusBarIcon.get());
  EXPECT_EQ(restored->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
}

TEST_F(PersonalizedConfiguration, OlderDocumentsSetTheLevelFromTheGainAndEmptyAbsentMaps) {
  settings->profiles().setAllowsRapidPress(true, RemoteButton::up);
  settings->profiles().addCustomApplicationProfile(CustomApplicationProfile{});
  settings->profiles().setApplicationProfileID(
      lumaro::Uuid::parse("6A2F41A3-C54C-4A5C-9B1B-4A4C1E2D3F00"), RemoteButton::input,
      ButtonTrigger::singleClick);
  for (auto [gain, level] : {std::pair{0.0, 100.0}, {-60.0, 0.0}, {24.0, 1000.0}}) {
    SCOPED_TRACE(gain);
    Json document = minimalConfigurationDocument();
    document["gainDB"] = gain;
    ASSERT_TRUE(import(document));
    EXPECT_EQ(settings->voiceAudio().outputVolumePercent.get(), level);
  }
  EXPECT_TRUE(settings->profiles().customApplicationProfiles.get().empty());
  EXPECT_TRUE(settings->profiles().unifiedBaseBindings.get().empty());
  EXPECT_TRUE(settings->profiles().buttonApplicationProfileIDs.get().empty());
  EXPECT_TRUE(settings->profiles().buttonRapidPressEnabled.get().empty());
  EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_FALSE(settings->preferences().showDockIcon.get());
}

TEST_F(PersonalizedConfiguration, BindingsAreLaidOverTheDefaultsAndBadEntriesReported) {
  Json document = minimalConfigurationDocument();
  document["buttonBindings"] = {{"ok", "commandCopy"}, {"jog_wheel", "escape"}};
  document["buttonShortcuts"] = {
      {"menu", {{"keyCode", 128}, {"modifierFlagsRawValue", 0}, {"keyLabel", "X"}}}};
  document["secondaryButtonBindings"] = {
      {"up", {{"doubleClick", {{"action", "combinationAction"}}}}},
      {"down", {{"longPress", {{"action", "pageDown"}}}, {"tripleClick", {{"action", "pageUp"}}}}}};
  document["unifiedBaseBindings"] = Json::array();
  for (const char* button : {"left", "right"}) {
    document["unifiedBaseBindings"].push_back(
        {{"button", button},
         {"trigger", "singleClick"},
         {"configured", {{"action", "combinationAction"}, {"macroID", "x"}}}});
  }
  lumaro::ScopedLogCapture log;
  ASSERT_TRUE(import(document));

  auto expected = ProfileBindingStore::defaultBindings();
  expected[RemoteButton::ok] = ButtonAction::commandCopy;
  EXPECT_EQ(settings->profiles().buttonBindings.get(), expected);
  EXPECT_FALSE(settings->profiles().buttonBindings.get().contains(RemoteButton::youtube));
  EXPECT_TRUE(settings->profiles().buttonShortcuts.get().empty());
  EXPECT_FALSE(settings->profiles().secondaryButtonBindings.get().contains(RemoteButton::up));
  EXPECT_EQ(settings->profiles().secondaryButtonBindings.get().at(RemoteButton::down).size(), 1u);
  ASSERT_EQ(settings->profiles().unifiedBaseBindings.get().size(), 2u);
  for (const auto& binding : settings->profiles().unifiedBaseBindings.get()) {
    EXPECT_EQ(binding.configured, ConfiguredButtonAction::disabled());
  }
  const std::vector<std::string> keys{"buttonBindings", "buttonShortcuts",
                                      "secondaryButtonBindings", "unifiedBaseBindings"};
  EXPECT_EQ(rejectedKeys(), keys);
  EXPECT_EQ(
      log.linesStartingWith("SETTINGS import_filtered"),
      std::vector<std::string>{"SETTINGS import_filtered rejected=buttonBindings,buttonShortcuts,"
                               "secondaryButtonBindings,unifiedBaseBindings missing_apps=0"});

  // A clean import clears the report and logs nothing.
  log.clear();
  ASSERT_TRUE(import(minimalConfigurationDocument()));
  EXPECT_EQ(settings->configuration().configurationImportNotice.get(), std::nullopt);
  EXPECT_TRUE(log.linesStartingWith("SETTINGS import_filtered").empty());
}

TEST_F(PersonalizedConfiguration, ApplicationProfilesAreCheckedOneByOne) {
  domain.workspace.placeApplicationBundle("/Applications/Zed.app", "dev.zed.Zed");
  auto application = [](const char* id, const char* name, const char* bundle, const char* path) {
    return Json{{"id", id},
                {"displayName", name},
                {"bundleIdentifier", bundle},
                {"applicationPath", path},
                {"focusStrategy", "none"}};
  };
  Json document = minimalConfigurationDocument();
  document["customApplicationProfiles"] = {
      application("00000000-0000-4000-8000-000000000001", "Zed", "dev.zed.Zed",
                  "/Applications/Zed.app"),
      application("00000000-0000-4000-8000-000000000002", "Notes", "com.apple.Notes",
                  "/Applications/Notes.app"),
      application("00000000-0000-4000-8000-000000000003", "Broken", "com..broken", ""),
      application("00000000-0000-4000-8000-000000000004", "Bear", "net.shinyfrog.bear", "")};
  document["interactionSettings"] = {{"doubleClickMilliseconds", 525}};
  lumaro::ScopedLogCapture log;
  ASSERT_TRUE(import(document));
  std::vector<std::string> names;
  for (const auto& profile : settings->profiles().customApplicationProfiles.get()) {
    names.push_back(profile.displayName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Zed", "Notes", "Bear"}));
  const auto& notice = settings->configuration().configurationImportNotice.get();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->applicationsMissingOnThisMac, (std::vector<std::string>{"Bear", "Notes"}));
  EXPECT_EQ(notice->rejectedEntryStorageKeys,
            (std::vector<std::string>{"customApplicationProfiles", "interactionSettings"}));
  // Ill-formed interaction settings are assigned all the same.
  EXPECT_EQ(settings->interaction().interactionSettings.get().doubleClickMilliseconds, 525);
  EXPECT_EQ(log.linesStartingWith("SETTINGS import_filtered"),
            std::vector<std::string>{"SETTINGS import_filtered "
                                     "rejected=customApplicationProfiles,interactionSettings "
                                     "missing_apps=2"});
}

TEST_F(PersonalizedConfiguration, GestureTimingOfTheSelectedModelFollowsImportedSettings) {
  auto rc003 = test::remoteProfile(1, XiaomiRemoteModel::rc003);
  settings = domain.loadWithProfiles({rc003}, rc003.id);
  settings->interaction().buttonGestureTimingsByModel = {{"rc001", {400, 700, 100}},
                                                         {"rc003", {200, 800, std::nullopt}}};
  Json document = minimalConfigurationDocument();
  document["interactionSettings"] = {{"doubleClickMilliseconds", 300},
                                     {"longPressMilliseconds", 550}};
  ASSERT_TRUE(import(document));
  const std::map<std::string, RemoteButtonGestureTiming> expected{
      {"rc001", {400, 700, 100}}, {"rc003", {300, 550, std::nullopt}}};
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(), expected);

  document["buttonGestureTimingsByModel"] = {
      {"unknown", {{"doubleClickMilliseconds", 300}, {"longPressMilliseconds", 550}}}};
  ASSERT_TRUE(import(document));
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(), expected);
  EXPECT_EQ(rejectedKeys(), std::vector<std::string>{"buttonGestureTimingsByModel"});
}

TEST_F(PersonalizedConfiguration, FnTapModeNeedsTheFnKey) {
  Json document = minimalConfigurationDocument();
  document["voiceFnTapModeEnabled"] = true;
  document["voiceKeyMode"] = "left_option";
  auto state = settings->configuration().voiceKeyConfigurationState(bytesOf(document));
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, (VoiceKeyConfigurationState{VoiceKeyMode::leftOption, false}));
  ASSERT_TRUE(import(document));
  EXPECT_FALSE(settings->voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_EQ(settings->configuration().voiceKeyConfigurationState(), *state);

  document.erase("voiceKeyMode");
  state = settings->configuration().voiceKeyConfigurationState(bytesOf(document));
  EXPECT_EQ(*state, (VoiceKeyConfigurationState{VoiceKeyMode::function, true}));
  ASSERT_TRUE(import(document));
  EXPECT_EQ(settings->configuration().voiceKeyConfigurationState(), *state);
}

TEST_F(PersonalizedConfiguration, TheExperimentIsOffAfterEveryImport) {
  Json document = minimalConfigurationDocument();
  document["experimentalContinuousRecordingEnabled"] = true;
  document["continuousRecordingPowerBindingBackup"] = {{"action", "commandCopy"}};
  document["selectedAudioDeviceUID"] = std::string(257, 'u');
  ASSERT_TRUE(import(document));
  EXPECT_FALSE(settings->voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(settings->continuousRecordingPowerBindingBackup, std::nullopt);
  EXPECT_EQ(settings->voiceAudio().selectedAudioDeviceUID.get(), "");
  EXPECT_EQ(rejectedKeys(), std::vector<std::string>{"selectedAudioDeviceUID"});

  document["continuousRecordingPowerBindingBackup"] = {{"action", "combinationAction"}};
  ASSERT_TRUE(import(document));
  EXPECT_EQ(rejectedKeys(), (std::vector<std::string>{"continuousRecordingPowerBindingBackup",
                                                      "selectedAudioDeviceUID"}));
}

}  // namespace
}  // namespace kestrune
