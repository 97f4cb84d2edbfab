// Complete configuration snapshots: the export of a backup file, its whole check, the restore
// with the caller's rollback, and what a restore deliberately does not carry.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Foundation/files/Files.h"
#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"

namespace kestrune {
namespace {

using lumaro::json::Json;
using test::SettingsDomain;

const lumaro::Uuid kRecordedApp = *lumaro::Uuid::parse("0A000000-0000-4000-8000-000000000001");
const lumaro::Uuid kShortcutApp = *lumaro::Uuid::parse("0B000000-0000-4000-8000-000000000002");

Json parsedJson(const lumaro::Bytes& bytes) {
  return *lumaro::json::parse(lumaro::stringOf(bytes));
}

lumaro::Bytes jsonBytes(const Json& json) {
  return lumaro::bytesOf(lumaro::json::dump(json));
}

std::optional<AppConfigurationError> refusal(const ConfigurationFailure& failure) {
  if (auto* error = std::get_if<AppConfigurationError>(&failure)) {
    return *error;
  }
  return std::nullopt;
}

// A store whose every restorable value differs from a fresh store's, with values a backup must
// not carry beside them.
void fillSnapshotSource(AppSettings& settings, SettingsDomain& domain) {
  auto rc003 = test::remoteProfile(1, XiaomiRemoteModel::rc003);
  rc003.bluetoothIdentifier = test::kPeripheral;
  rc003.hidFingerprint = "0a1b2c";
  rc003.hardwareIdentity = test::kSerialToken;
  rc003.lastKnownBluetoothName = "Xiaomi RC";
  rc003.customName = "Living room";
  auto siri = test::remoteProfile(2, XiaomiRemoteModel::appleSiriRemoteA2854);
  settings.profiles().remoteDeviceProfiles = {rc003, siri};
  settings.profiles().selectRemoteProfile(rc003.id);

  settings.voiceAudio().outputVolumePercent = 400;
  settings.voiceAudio().selectedAudioDeviceUID = "USBHeadset";
  settings.voiceAudio().macMicrophoneInputUID = "BuiltInMic";
  settings.preferences().customMappingEnabled = true;
  settings.profiles().setAction(ButtonAction::commandCopy, RemoteButton::ok);
  settings.profiles().setAction(ButtonAction::pageDown, RemoteButton::down,
                                ButtonTrigger::longPress);
  settings.profiles().setAllowsRapidPress(true, RemoteButton::volumeDown);
  settings.profiles().setBaseBinding(test::configured(ButtonAction::pageUp), RemoteButton::up,
                                     ButtonTrigger::doubleClick, rc003.id);
  settings.interaction().setHoldMode(RemoteButtonHoldMode::repeatSingle, RemoteButton::up);
  settings.interaction().buttonGestureTimingsByModel = {{"rc003", {350, 600, 100}}};
  settings.interaction().buttonGestureLearningsByModel = {{"rc003", StoredButtonGestureLearning{}}};

  CustomApplicationProfile recorded;
  recorded.id = kRecordedApp;
  recorded.displayName = "Notes";
  recorded.bundleIdentifier = "com.apple.Notes";
  recorded.applicationPath = "/Applications/Notes.app";
  recorded.focusStrategy = CustomApplicationFocusStrategy::recordedAccessibility;
  recorded.accessibilityTarget.emplace().role = "AXTextArea";
  recorded.scrollRegionTarget.emplace().role = "AXScrollArea";
  CustomApplicationProfile shortcut;
  shortcut.id = kShortcutApp;
  shortcut.displayName = "Zed";
  shortcut.bundleIdentifier = "dev.zed.Zed";
  shortcut.focusStrategy = CustomApplicationFocusStrategy::keyboardShortcut;
  shortcut.focusShortcut =
      CustomKeyboardShortcut::withModifierFlags(37, ModifierFlags::command, "L");
  settings.profiles().customApplicationProfiles = {recorded, shortcut};
  settings.profiles().setApplicationProfileID(kShortcutApp, RemoteButton::input,
                                              ButtonTrigger::singleClick);

  settings.preferences().applicationLanguage = AppLanguage::english;
  settings.preferences().appIconIdentifier = AppIconIdentifier::standard();
  settings.preferences().showDockIcon = false;
  settings.preferences().showStatusBarIcon = false;
  settings.preferences().openMainWindowAtLaunch = false;
  settings.voiceAudio().voiceKeyMode = VoiceKeyMode::function;
  settings.voiceAudio().voiceFnTapModeEnabled = true;
  settings.voiceAudio().experimentalContinuousRecordingEnabled = true;
  settings.preferences().chromecastAllowSystemReservedKeys = true;
  settings.preferences().chromecastSystemReservedExceptions = {"home", "back"};
  settings.preferences().chromecastEnabled = false;
  settings.voiceAudio().chromecastVoiceMode = ChromecastVoiceMode::hold;
  settings.preferences().siriRemoteScrollArrowReversed = true;
  settings.preferences().siriRemoteEnabled = true;
  settings.preferences().siriRemoteNeedsUserAction = true;
  settings.voiceAudio().localTranscriptHistoryEnabled = true;
  settings.voiceAudio().localOriginalAudioRecordingEnabled = true;
  settings.onboarding().onboardingVoiceTool = OnboardingVoiceTool::typeless;
  settings.onboarding().onboardingStep = OnboardingStep::remoteAvailability;
  settings.usage().totalButtonPressCount = 12;
  settings.preferences().trustPhoneIdentity("phone-fingerprint");
  domain.defaults.set("portableTransferPendingApplications",
                      std::vector<std::string>{kShortcutApp.uuidString()});
}

// The profiles without the identifiers of this computer.
std::vector<RemoteDeviceProfile> portableProfiles(std::vector<RemoteDeviceProfile> profiles) {
  for (auto& profile : profiles) {
    profile.bluetoothIdentifier = std::nullopt;
    profile.hidFingerprint = std::nullopt;
  }
  return profiles;
}

class CompleteConfiguration : public testing::Test {
 protected:
  // A fresh store's complete snapshot, to change member by member.
  Json freshSnapshot() {
    return parsedJson(*settings->configuration().completeConfigurationSnapshot());
  }
  ConfigurationResult<lumaro::Bytes> validated(const Json& snapshot) {
    return settings->configuration().validatedCompleteConfigurationSnapshot(jsonBytes(snapshot));
  }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings = domain.load();
};

TEST_F(CompleteConfiguration, ABackupRestoredOnAnotherComputerCarriesWhatTravels) {
  fillSnapshotSource(*settings, domain);
  MacroFeatureIntegration hooks("en_US");
  auto file = hooks.exportedCompleteConfigurationData(settings->configuration(),
                                                      lumaro::platform::BundleInformation());
  ASSERT_TRUE(file);
  const Json envelope = parsedJson(*file);
  EXPECT_EQ(envelope["source"], (Json{{"build", "development"}, {"version", "2.0.0"}}));

  auto backup = MacConfigurationBackup::decode(*file, "macOS", "2.0.0");
  ASSERT_TRUE(backup);
  SettingsDomain other;
  auto restored = other.load();
  other.defaults.set("portableTransferPendingApplications", std::vector<std::string>{"stale"});
  auto normalised =
      restored->configuration().validatedCompleteConfigurationSnapshot(backup->configuration);
  ASSERT_TRUE(normalised) << lumaro::stringOf(backup->configuration);
  ASSERT_TRUE(restored->configuration().applyPortableLocalSnapshot(*normalised));

  const auto& source = *settings;
  const auto& target = *restored;
  EXPECT_EQ(target.profiles().remoteDeviceProfiles.get(),
            portableProfiles(source.profiles().remoteDeviceProfiles.get()));
  EXPECT_EQ(target.profiles().remoteDeviceProfiles->front().hardwareIdentity, test::kSerialToken);
  EXPECT_EQ(target.profiles().selectedRemoteProfileID.get(),
            source.profiles().selectedRemoteProfileID.get());
  EXPECT_EQ(target.voiceAudio().outputVolumePercent.get(), 400);
  EXPECT_EQ(target.voiceAudio().selectedAudioDeviceUID.get(), "USBHeadset");
  EXPECT_EQ(target.voiceAudio().macMicrophoneInputUID.get(), "BuiltInMic");
  EXPECT_TRUE(target.preferences().customMappingEnabled.get());
  EXPECT_EQ(target.profiles().buttonBindings.get(), source.profiles().buttonBindings.get());
  EXPECT_EQ(target.profiles().buttonShortcuts.get(), source.profiles().buttonShortcuts.get());
  EXPECT_EQ(target.profiles().buttonApplicationProfileIDs.get(),
            source.profiles().buttonApplicationProfileIDs.get());
  EXPECT_EQ(target.profiles().secondaryButtonBindings.get(),
            source.profiles().secondaryButtonBindings.get());
  EXPECT_EQ(target.profiles().buttonRapidPressEnabled.get(),
            source.profiles().buttonRapidPressEnabled.get());
  EXPECT_EQ(target.profiles().unifiedBaseBindings.get(),
            source.profiles().unifiedBaseBindings.get());
  EXPECT_EQ(target.interaction().interactionSettings.get(),
            source.interaction().interactionSettings.get());
  EXPECT_EQ(target.interaction().buttonGestureTimingsByModel.get(),
            source.interaction().buttonGestureTimingsByModel.get());
  EXPECT_EQ(target.preferences().applicationLanguage.get(), AppLanguage::english);
  EXPECT_EQ(target.preferences().appIconIdentifier.get(), AppIconIdentifier::standard());
  EXPECT_FALSE(target.preferences().showDockIcon.get() ||
               target.preferences().showStatusBarIcon.get() ||
               target.preferences().openMainWindowAtLaunch.get());
  EXPECT_EQ(target.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_TRUE(target.voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_TRUE(target.preferences().chromecastAllowSystemReservedKeys.get());
  EXPECT_EQ(target.preferences().chromecastSystemReservedExceptions.get(),
            (std::set<std::string>{"back", "home"}));
  EXPECT_FALSE(target.preferences().chromecastEnabled.get());
  EXPECT_EQ(target.voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::hold);
  EXPECT_TRUE(target.preferences().siriRemoteScrollArrowReversed.get() &&
              target.preferences().siriRemoteEnabled.get() &&
              target.preferences().siriRemoteNeedsUserAction.get());
  EXPECT_TRUE(target.voiceAudio().localTranscriptHistoryEnabled.get() &&
              target.voiceAudio().localOriginalAudioRecordingEnabled.get());
  EXPECT_EQ(target.onboarding().onboardingVoiceTool.get(), OnboardingVoiceTool::typeless);

  // What does not travel, or is deliberately not applied.
  ASSERT_EQ(target.profiles().customApplicationProfiles->size(), 2u);
  const auto& recorded = target.profiles().customApplicationProfiles->at(0);
  EXPECT_EQ(recorded.applicationPath, "");
  EXPECT_EQ(recorded.accessibilityTarget, std::nullopt);
  EXPECT_EQ(recorded.scrollRegionTarget, std::nullopt);
  EXPECT_EQ(target.profiles().customApplicationProfiles->at(1),
            source.profiles().customApplicationProfiles->at(1));
  EXPECT_EQ(target.profiles().portableTransferPendingApplications(),
            std::vector<std::string>{kRecordedApp.uuidString()});
  EXPECT_TRUE(target.interaction().buttonGestureLearningsByModel->empty());
  EXPECT_FALSE(target.voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(target.onboarding().onboardingStep.get(), OnboardingStep::welcome);
  EXPECT_EQ(target.usage().totalButtonPressCount.get(), 0u);
  EXPECT_TRUE(target.preferences().trustedPhoneIdentityFingerprints->empty());
  EXPECT_EQ(target.configuration().configurationImportNotice.get(), std::nullopt);
}

TEST_F(CompleteConfiguration, TheSnapshotLeavesOutWhatIdentifiesThisComputer) {
  fillSnapshotSource(*settings, domain);
  const Json snapshot = parsedJson(*settings->configuration().completeConfigurationSnapshot());
  for (const auto& profile : snapshot["preferences"]["remoteDeviceProfiles"]) {
    EXPECT_FALSE(profile.contains("bluetoothIdentifier"));
    EXPECT_FALSE(profile.contains("hidFingerprint"));
  }
  EXPECT_EQ(snapshot["preferences"]["remoteDeviceProfiles"][0]["lastKnownBluetoothName"],
            "Xiaomi RC");
  EXPECT_EQ(snapshot["pendingApplications"], Json{kRecordedApp.uuidString()});
  EXPECT_FALSE(snapshot.contains("supplement") || snapshot.contains("commonPhrases"));

  // Restored on the computer that made it, the known remotes get their identifiers back.
  auto normalised = settings->configuration().validatedCompleteConfigurationSnapshot(
      *settings->configuration().completeConfigurationSnapshot());
  ASSERT_TRUE(normalised);
  const Json result = parsedJson(*normalised);
  EXPECT_EQ(result["preferences"]["remoteDeviceProfiles"][0]["bluetoothIdentifier"],
            test::kPeripheral.uuidString());
  EXPECT_EQ(result["preferences"]["remoteDeviceProfiles"][0]["hidFingerprint"], "0a1b2c");
  for (const char* member : {"configuration", "pendingApplications", "selectedRemoteProfileID"}) {
    EXPECT_EQ(result[member], snapshot[member]) << member;
  }

  // A local twin of another model lends nothing.
  auto changed = snapshot;
  changed["preferences"]["remoteDeviceProfiles"][0]["model"] = "rc001";
  auto foreign = validated(changed);
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(parsedJson(*foreign)["preferences"]["remoteDeviceProfiles"][0].contains(
      "bluetoothIdentifier"));
}

TEST_F(CompleteConfiguration, SnapshotCheckRefusesWhatIsOutOfShape) {
  const auto application = [](const std::string& id) {
    return Json{{"id", id},
                {"displayName", "Notes"},
                {"bundleIdentifier", "com.apple.Notes"},
                {"applicationPath", ""},
                {"focusStrategy", "none"}};
  };
  // Replaces the remotes, and the selection with none.
  auto profiles = [](Json& snapshot, int count) {
    snapshot["preferences"].erase("selectedRemoteProfileID");
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
      char id[40];
      std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
      auto profile = test::remoteProfile(0);
      profile.id = *lumaro::Uuid::parse(id);
      list.push_back(*lumaro::json::toJson(profile));
    }
    snapshot["preferences"]["remoteDeviceProfiles"] = std::move(list);
  };
  const std::string appID = "0a000000-0000-4000-8000-000000000001";
  const Json arrowWithFunction{
      {"keyCode", 126}, {"modifierFlagsRawValue", 0x800000}, {"keyLabel", "↑"}};
  const Json arrowPlain{{"keyCode", 126}, {"modifierFlagsRawValue", 0}, {"keyLabel", "↑"}};
  const std::vector<std::string> sixtyFive = [] {
    std::vector<std::string> keys;
    for (int i = 0; i < 65; ++i)
      keys.push_back("key" + std::to_string(i));
    return keys;
  }();

  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::optional<AppConfigurationError> refusal;
  };
  const Case cases[] = {
      {"as exported", [](Json&) {}, std::nullopt},
      {"remote with a Bluetooth identifier",
       [&](Json& s) {
         profiles(s, 1);
         s["preferences"]["remoteDeviceProfiles"][0]["bluetoothIdentifier"] =
             test::kPeripheral.uuidString();
       },
       AppConfigurationError::invalidValues},
      {"application with a path",
       [&](Json& s) {
         auto app = application(appID);
         app["applicationPath"] = "/Applications/Notes.app";
         s["configuration"]["customApplicationProfiles"] = {app};
       },
       AppConfigurationError::invalidValues},
      {"application with a target",
       [&](Json& s) {
         auto app = application(appID);
         app["accessibilityTarget"] = *lumaro::json::toJson(AccessibilityFocusTarget{});
         s["configuration"]["customApplicationProfiles"] = {app};
       },
       AppConfigurationError::invalidValues},
      {"application without path",
       [&](Json& s) { s["configuration"]["customApplicationProfiles"] = {application(appID)}; },
       std::nullopt},
      {"two applications with one id",
       [&](Json& s) {
         s["configuration"]["customApplicationProfiles"] = {application(appID), application(appID)};
       },
       AppConfigurationError::invalidValues},
      {"lower-case pending id",
       [&](Json& s) {
         s["configuration"]["customApplicationProfiles"] = {application(appID)};
         s["pendingApplications"] = {appID};
       },
       std::nullopt},
      {"pending text that is no id",
       [&](Json& s) {
         s["configuration"]["customApplicationProfiles"] = {application(appID)};
         s["pendingApplications"] = {"notes"};
       },
       AppConfigurationError::invalidValues},
      {"pending id of no application", [&](Json& s) { s["pendingApplications"] = {appID}; },
       AppConfigurationError::invalidValues},
      {"pending as a number", [&](Json& s) { s["pendingApplications"] = {1}; },
       AppConfigurationError::invalidValues},
      {"binding key of no button",
       [](Json& s) { s["configuration"]["buttonBindings"]["jog"] = "escape"; },
       AppConfigurationError::invalidValues},
      {"arrow shortcut with the function bit",
       [&](Json& s) { s["configuration"]["buttonShortcuts"]["up"] = arrowWithFunction; },
       AppConfigurationError::invalidValues},
      {"arrow shortcut without it",
       [&](Json& s) { s["configuration"]["buttonShortcuts"]["up"] = arrowPlain; }, std::nullopt},
      {"secondary trigger of no kind",
       [](Json& s) {
         s["configuration"]["secondaryButtonBindings"]["up"] = {
             {"tripleClick", {{"action", "pageUp"}}}};
       },
       AppConfigurationError::invalidValues},
      {"application id of no application",
       [&](Json& s) { s["configuration"]["buttonApplicationProfileIDs"]["input"] = appID; },
       AppConfigurationError::invalidValues},
      {"256 remotes", [&](Json& s) { profiles(s, 256); }, std::nullopt},
      {"257 remotes", [&](Json& s) { profiles(s, 257); }, AppConfigurationError::invalidValues},
      {"64 reserved exceptions",
       [&](Json& s) {
         s["preferences"]["chromecastSystemReservedExceptions"] =
             std::vector<std::string>(sixtyFive.begin(), sixtyFive.end() - 1);
       },
       std::nullopt},
      {"65 reserved exceptions",
       [&](Json& s) { s["preferences"]["chromecastSystemReservedExceptions"] = sixtyFive; },
       AppConfigurationError::invalidValues},
      {"selection of no remote",
       [&](Json& s) { s["preferences"]["selectedRemoteProfileID"] = appID; },
       AppConfigurationError::invalidValues},
      {"configuration version 3", [](Json& s) { s["configuration"]["formatVersion"] = 3; },
       AppConfigurationError::unsupportedVersion},
      {"configuration as a text", [](Json& s) { s["configuration"] = "{}"; },
       AppConfigurationError::invalidValues},
      {"without preferences", [](Json& s) { s.erase("preferences"); },
       AppConfigurationError::invalidValues},
      {"hold mode of no kind",
       [](Json& s) {
         s["configuration"]["interactionSettings"]["modes"] = {{"up", "repeatSpecial"}};
       },
       AppConfigurationError::invalidValues},
      {"common phrases without hooks",
       [](Json& s) {
         s["commonPhrases"] = {{"phrases", Json::array()}};
       },
       AppConfigurationError::unsupportedVersion},
      {"base64 supplement without hooks", [](Json& s) { s["supplement"] = "e30="; },
       AppConfigurationError::unsupportedVersion},
      {"numeric supplement", [](Json& s) { s["supplement"] = 7; },
       AppConfigurationError::invalidValues},
  };
  const Json fresh = freshSnapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json snapshot = fresh;
    c.change(snapshot);
    auto result = validated(snapshot);
    if (c.refusal) {
      ASSERT_FALSE(result);
      EXPECT_EQ(refusal(result.error()), c.refusal);
    } else {
      ASSERT_TRUE(result);
    }
  }
  // Pending ids come back in their canonical form.
  Json lowerCase = fresh;
  lowerCase["configuration"]["customApplicationProfiles"] = {application(appID)};
  lowerCase["pendingApplications"] = {appID, appID};
  EXPECT_EQ(parsedJson(*validated(lowerCase))["pendingApplications"],
            Json{kRecordedApp.uuidString()});
}

TEST_F(CompleteConfiguration, ApplyingChecksBeforeItChangesAnything) {
  settings = domain.loadWithProfiles({}, std::nullopt);
  settings->preferences().showDockIcon = false;
  Json snapshot = parsedJson(*settings->configuration().portableLocalSnapshot());
  EXPECT_EQ(snapshot["selectedRemoteProfileID"], "");
  snapshot["configuration"]["showDockIcon"] = true;

  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::optional<AppConfigurationError> refusal;
  };
  const Case cases[] = {
      {"version 3", [](Json& s) { s["configuration"]["formatVersion"] = 3; },
       AppConfigurationError::invalidValues},
      {"no pending list", [](Json& s) { s.erase("pendingApplications"); },
       AppConfigurationError::invalidValues},
      {"no configuration", [](Json& s) { s.erase("configuration"); },
       AppConfigurationError::invalidValues},
      {"base64 supplement without hooks", [](Json& s) { s["supplement"] = "e30="; },
       AppConfigurationError::unsupportedVersion},
      {"no preferences, another selection",
       [](Json& s) {
         s.erase("preferences");
         s["selectedRemoteProfileID"] = test::profileUuid(4).uuidString();
       },
       AppConfigurationError::invalidValues},
      {"preferences as a text", [](Json& s) { s["preferences"] = "x"; }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json changed = snapshot;
    c.change(changed);
    auto applied = settings->configuration().applyPortableLocalSnapshot(jsonBytes(changed));
    ASSERT_FALSE(applied);
    if (c.refusal) {
      EXPECT_EQ(refusal(applied.error()), c.refusal);
    } else {
      EXPECT_TRUE(std::holds_alternative<lumaro::json::DecodeError>(applied.error()));
    }
    EXPECT_FALSE(settings->preferences().showDockIcon.get());
  }

  // Without preferences it applies only while the selection it names is the current one.
  Json withoutPreferences = snapshot;
  withoutPreferences.erase("preferences");
  withoutPreferences["supplement"] = "not base64!";
  ASSERT_TRUE(settings->configuration().applyPortableLocalSnapshot(jsonBytes(withoutPreferences)));
  EXPECT_TRUE(settings->preferences().showDockIcon.get());
}

TEST_F(CompleteConfiguration, APortableSnapshotAppliedBackKeepsThePendingListAndEndsTheExperiment) {
  domain.defaults.set("portableTransferPendingApplications",
                      std::vector<std::string>{"B", "A", "B"});
  settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
  auto snapshot = settings->configuration().portableLocalSnapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(parsedJson(*snapshot)["pendingApplications"], (Json{"A", "B"}));
  ASSERT_TRUE(settings->configuration().applyPortableLocalSnapshot(*snapshot));
  EXPECT_EQ(settings->profiles().portableTransferPendingApplications(),
            (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(settings->voiceAudio().experimentalContinuousRecordingEnabled.get());
}

TEST_F(CompleteConfiguration, ApplyingTakesTheConfigurationAsItStands) {
  auto rc003 = test::remoteProfile(1, XiaomiRemoteModel::rc003);
  settings = domain.loadWithProfiles({rc003}, rc003.id);
  settings->interaction().buttonGestureTimingsByModel = {{"rc001", {400, 700, 100}}};
  settings->interaction().interactionSettings =
      RemoteButtonInteractionSettings{450, 800, {}, std::nullopt};
  Json snapshot = parsedJson(*settings->configuration().portableLocalSnapshot());
  Json& configuration = snapshot["configuration"];
  configuration.erase("outputVolumePercent");
  configuration["gainDB"] = -60;
  configuration.erase("buttonGestureTimingsByModel");
  configuration.erase("interactionSettings");
  configuration.erase("voiceKeyMode");
  configuration["buttonBindings"] = {{"ok", "commandCopy"}, {"jog", "escape"}};
  ASSERT_TRUE(settings->configuration().applyPortableLocalSnapshot(jsonBytes(snapshot)));
  EXPECT_EQ(settings->voiceAudio().outputVolumePercent.get(), 0);
  EXPECT_EQ(settings->interaction().interactionSettings.get(), RemoteButtonInteractionSettings{});
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel->size(), 1u);
  EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  // No default bindings under the configuration's: only "ok" is bound.
  EXPECT_EQ(settings->profiles().buttonBindings.get(),
            (std::map<RemoteButton, ButtonAction>{{RemoteButton::ok, ButtonAction::commandCopy}}));

  configuration["outputVolumePercent"] = 1500;
  configuration["interactionSettings"] = {{"doubleClickMilliseconds", 300},
                                          {"longPressMilliseconds", 550}};
  configuration["voiceKeyMode"] = "left_option";
  configuration["voiceFnTapModeEnabled"] = true;
  ASSERT_TRUE(settings->configuration().applyPortableLocalSnapshot(jsonBytes(snapshot)));
  EXPECT_EQ(settings->voiceAudio().outputVolumePercent.get(), 1000);
  EXPECT_TRUE(settings->voiceAudio().voiceFnTapModeEnabled.get());
  const std::map<std::string, RemoteButtonGestureTiming> timings{
      {"rc001", {400, 700, 100}}, {"rc003", {300, 550, std::nullopt}}};
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(), timings);
}

TEST_F(CompleteConfiguration, TheCallerRollsBackARestoreWhoseSupplementFails) {
  lumaro::Bytes featureData = lumaro::bytesOf(R"({"phrases":["hello"]})");
  bool applyFails = true;
  test::StubConfigurationSupplement supplement;
  settings->configuration().setConfigurationSupplement(&supplement);
  supplement.snapshotAnswer =
      [&]() -> lumaro::Expected<std::optional<lumaro::Bytes>, ConfigurationSupplementError> {
    return featureData;
  };
  supplement.validateAnswer =
      [](const lumaro::Bytes&) -> lumaro::Expected<void, ConfigurationSupplementError> {
    return {};
  };
  supplement.applyAnswer =
      [&](const lumaro::Bytes& data) -> lumaro::Expected<void, ConfigurationSupplementError> {
    if (applyFails) {
      return lumaro::Unexpected<ConfigurationSupplementError>({"phrases are locked"});
    }
    featureData = data;
    return {};
  };

  // The backup carries the feature's data as common phrases, checked and turned back.
  SettingsDomain other;
  auto source = other.load();
  source->preferences().showDockIcon = false;
  source->preferences().siriRemoteEnabled = true;
  test::StubConfigurationSupplement sourceSupplement;
  sourceSupplement.snapshotAnswer = supplement.snapshotAnswer;
  source->configuration().setConfigurationSupplement(&sourceSupplement);
  featureData = lumaro::bytesOf(R"({"phrases":["bonjour"]})");
  const Json complete = parsedJson(*source->configuration().completeConfigurationSnapshot());
  EXPECT_EQ(complete["commonPhrases"], (Json{{"phrases", {"bonjour"}}}));
  featureData = lumaro::bytesOf(R"({"phrases":["hello"]})");

  auto normalised =
      settings->configuration().validatedCompleteConfigurationSnapshot(jsonBytes(complete));
  ASSERT_TRUE(normalised);
  auto rollback = settings->configuration().portableLocalSnapshot();
  ASSERT_TRUE(rollback);
  auto restored = settings->configuration().applyPortableLocalSnapshot(*normalised);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(),
            ConfigurationFailure(ConfigurationSupplementError{"phrases are locked"}));
  // The settings changed before the supplement failed; the rollback puts them back.
  EXPECT_FALSE(settings->preferences().showDockIcon.get());
  EXPECT_TRUE(settings->preferences().siriRemoteEnabled.get());
  applyFails = false;
  ASSERT_TRUE(settings->configuration().applyPortableLocalSnapshot(*rollback));
  EXPECT_TRUE(settings->preferences().showDockIcon.get());
  EXPECT_FALSE(settings->preferences().siriRemoteEnabled.get());
  EXPECT_EQ(lumaro::stringOf(featureData), R"({"phrases":["hello"]})");

  applyFails = false;
  ASSERT_TRUE(settings->configuration().applyPortableLocalSnapshot(*normalised));
  EXPECT_EQ(lumaro::stringOf(featureData), R"({"phrases":["bonjour"]})");
}

TEST_F(CompleteConfiguration, TheExportedFilePassesTheBackupSchema) {
  fillSnapshotSource(*settings, domain);
  MacroFeatureIntegration hooks("en_US");
  lumaro::platform::BundleInformation bundle(
      {{"CFBundleShortVersionString", "2.4.0"}, {"CFBundleVersion", "812"}});
  auto file = hooks.exportedCompleteConfigurationData(settings->configuration(), bundle);
  ASSERT_TRUE(file);
  EXPECT_EQ(parsedJson(*file)["source"], (Json{{"build", "812"}, {"version", "2.4.0"}}));

  constexpr const char* python = "/usr/bin/python3";
  ASSERT_TRUE(std::filesystem::exists(python)) << python << " is needed for this check";
  lumaro::test::TemporaryFolder folder;
  const auto path = folder / "backup.json";
  ASSERT_TRUE(lumaro::writeFileAtomically(path, *file).has_value());
  const std::string command =
      std::string(python) + " '" +
      (lumaro::test::sourceRoot() / "tests/Kestrune/settings/configuration_backup_schema.py")
          .string() +
      "' '" + path.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace kestrune
