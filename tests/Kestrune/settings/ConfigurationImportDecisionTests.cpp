// The decision of a personalised import: what each kind of entry sets, what it drops or
// neutralises, and what it reports, from the document and the selected remote's model alone.

#include "Kestrune/settings/ConfigurationImportDecision.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Foundation/json/Json.h"
#include "Kestrune/settings/ConfigurationExchange.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/settings/ConfigurationDocuments.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::json::Json;
using Plan = ConfigurationImportPlan;

Json application(const char* number, const char* name, const char* bundle, const char* path) {
  return Json{{"id", std::string("00000000-0000-4000-8000-0000000000") + number},
              {"displayName", name},
              {"bundleIdentifier", bundle},
              {"applicationPath", path},
              {"focusStrategy", "none"}};
}

const Json kValidTiming = {{"doubleClickMilliseconds", 250}, {"longPressMilliseconds", 600}};

struct Case {
  const char* name;
  Json change;  // laid over the minimal document
  std::optional<XiaomiRemoteModel> selectedModel;
  std::vector<std::string> rejected;
  std::vector<std::string> missingApplications;
  std::function<void(const Plan&)> expect;
};

const Case kCases[] = {
    {"a clean document is planned whole and reports nothing",
     Json::object(),
     std::nullopt,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.report, std::nullopt);
       EXPECT_EQ(plan.outputVolumePercent, 100);
       EXPECT_EQ(plan.selectedAudioDeviceUID, "BuiltInSpeakers");
       EXPECT_EQ(plan.buttonBindings, ProfileBindingStore::defaultBindings());
       EXPECT_EQ(plan.gestureTimings, ImportedGestureTimings(KeptGestureTimings{}));
       EXPECT_FALSE(plan.interfacePreferences.showDockIcon);
       EXPECT_EQ(plan.interfacePreferences.showStatusBarIcon, std::nullopt);
       EXPECT_EQ(plan.interfacePreferences.appIconIdentifier, std::nullopt);
     }},
    {"bindings of unknown buttons are dropped, the rest laid over the defaults",
     {{"buttonBindings", {{"ok", "commandCopy"}, {"jog_wheel", "escape"}}}},
     std::nullopt,
     {"buttonBindings"},
     {},
     [](const Plan& plan) {
       auto expected = ProfileBindingStore::defaultBindings();
       expected[RemoteButton::ok] = ButtonAction::commandCopy;
       EXPECT_EQ(plan.buttonBindings, expected);
     }},
    {"a shortcut past the key codes is dropped",
     {{"buttonShortcuts",
       {{"menu", {{"keyCode", 128}, {"modifierFlagsRawValue", 0}, {"keyLabel", "X"}}},
        {"ok", {{"keyCode", 0}, {"modifierFlagsRawValue", 0}, {"keyLabel", "A"}}}}}},
     std::nullopt,
     {"buttonShortcuts"},
     {},
     [](const Plan& plan) {
       ASSERT_EQ(plan.buttonShortcuts.size(), 1u);
       EXPECT_TRUE(plan.buttonShortcuts.contains(RemoteButton::ok));
     }},
    {"secondary bindings lose unknown triggers and failing actions, then emptied buttons",
     {{"secondaryButtonBindings",
       {{"up", {{"doubleClick", {{"action", "combinationAction"}}}}},
        {"down",
         {{"longPress", {{"action", "pageDown"}}}, {"tripleClick", {{"action", "pageUp"}}}}},
        {"jog_wheel", {{"longPress", {{"action", "pageDown"}}}}}}}},
     std::nullopt,
     {"secondaryButtonBindings"},
     {},
     [](const Plan& plan) {
       ASSERT_EQ(plan.secondaryButtonBindings.size(), 1u);
       EXPECT_EQ(plan.secondaryButtonBindings.at(RemoteButton::down).size(), 1u);
     }},
    {"a unified binding whose action fails is kept disabled",
     {{"unifiedBaseBindings",
       {{{"button", "left"},
         {"trigger", "singleClick"},
         {"configured", {{"action", "combinationAction"}, {"macroID", "x"}}}}}}},
     std::nullopt,
     {"unifiedBaseBindings"},
     {},
     [](const Plan& plan) {
       ASSERT_EQ(plan.unifiedBaseBindings.size(), 1u);
       EXPECT_EQ(plan.unifiedBaseBindings[0].configured, ConfiguredButtonAction::disabled());
     }},
    {"application ids and rapid-press flags of unknown buttons are dropped",
     {{"buttonApplicationProfileIDs",
       {{"input", "00000000-0000-4000-8000-000000000009"},
        {"jog_wheel", "00000000-0000-4000-8000-000000000009"}}},
      {"buttonRapidPressEnabled", {{"up", true}, {"jog_wheel", true}}}},
     std::nullopt,
     {"buttonApplicationProfileIDs", "buttonRapidPressEnabled"},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.buttonApplicationProfileIDs.size(), 1u);
       EXPECT_EQ(plan.buttonRapidPressEnabled,
                 (std::map<RemoteButton, bool>{{RemoteButton::up, true}}));
     }},
    {"an output device past 256 characters is cleared and reported, a microphone only cleared",
     {{"selectedAudioDeviceUID", std::string(257, 'u')},
      {"macMicrophoneInputUID", std::string(257, 'm')},
      {"outputVolumePercent", 250}},
     std::nullopt,
     {"selectedAudioDeviceUID"},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.selectedAudioDeviceUID, "");
       EXPECT_EQ(plan.macMicrophoneInputUID, "");
       EXPECT_EQ(plan.outputVolumePercent, 250);
     }},
    {"a power-binding backup that fails its check is dropped",
     {{"continuousRecordingPowerBindingBackup", {{"action", "combinationAction"}}}},
     std::nullopt,
     {"continuousRecordingPowerBindingBackup"},
     {},
     [](const Plan& plan) { EXPECT_EQ(plan.powerBindingBackup, std::nullopt); }},
    {"a power-binding backup that passes is put back",
     {{"continuousRecordingPowerBindingBackup", {{"action", "commandCopy"}}}},
     std::nullopt,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.powerBindingBackup, test::configured(ButtonAction::commandCopy));
     }},
    {"ill-formed interaction settings are planned all the same and reported",
     {{"interactionSettings", {{"doubleClickMilliseconds", 525}}}},
     XiaomiRemoteModel::rc003,
     {"interactionSettings"},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.interactionSettings.doubleClickMilliseconds, 525);
       EXPECT_EQ(plan.gestureTimings, ImportedGestureTimings(KeptGestureTimings{}));
     }},
    {"a first-version document migrates its hold modes from the bindings",
     Json::object(),
     XiaomiRemoteModel::rc001,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.interactionSettings, test::migratedInteractionSettings());
       EXPECT_EQ(plan.gestureTimings, ImportedGestureTimings(SelectedModelGestureTiming{
                                          XiaomiRemoteModel::rc001, {300, 550, std::nullopt}}));
     }},
    {"the Chromecast remote migrates to no repeating buttons",
     Json::object(),
     XiaomiRemoteModel::chromecastVoiceRemote,
     {},
     {},
     [](const Plan& plan) { EXPECT_TRUE(plan.interactionSettings.modes.empty()); }},
    {"imported press timing goes to the selected model",
     {{"interactionSettings", kValidTiming}},
     XiaomiRemoteModel::rc003,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.gestureTimings, ImportedGestureTimings(SelectedModelGestureTiming{
                                          XiaomiRemoteModel::rc003, {250, 600, std::nullopt}}));
     }},
    {"an unknown selected model keeps the timings",
     {{"interactionSettings", kValidTiming}},
     XiaomiRemoteModel::unknown,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.gestureTimings, ImportedGestureTimings(KeptGestureTimings{}));
     }},
    {"the document's own timings replace them whole",
     {{"interactionSettings", kValidTiming},
      {"buttonGestureTimingsByModel", {{"rc001", kValidTiming}}}},
     XiaomiRemoteModel::rc003,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(
           plan.gestureTimings,
           ImportedGestureTimings(ReplacedGestureTimings{{{"rc001", {250, 600, std::nullopt}}}}));
     }},
    {"ill-formed timings of the document keep them and are reported",
     {{"interactionSettings", kValidTiming},
      {"buttonGestureTimingsByModel", {{"unknown", kValidTiming}}}},
     XiaomiRemoteModel::rc003,
     {"buttonGestureTimingsByModel"},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.gestureTimings, ImportedGestureTimings(KeptGestureTimings{}));
     }},
    {"applications: installed kept, missing kept and reported sorted, ill-formed dropped",
     {{"customApplicationProfiles",
       {application("01", "Zed", "dev.zed.Zed", "/Applications/Zed.app"),
        application("02", "Notes", "com.apple.Notes", "/Applications/Notes.app"),
        application("03", "Broken", "com..broken", ""),
        application("04", "Bear", "net.shinyfrog.bear", "")}}},
     std::nullopt,
     {"customApplicationProfiles"},
     {"Bear", "Notes"},
     [](const Plan& plan) {
       std::vector<std::string> names;
       for (const auto& profile : plan.customApplicationProfiles) {
         names.push_back(profile.displayName);
       }
       EXPECT_EQ(names, (std::vector<std::string>{"Zed", "Notes", "Bear"}));
     }},
    {"Fn-tap mode needs the Fn key",
     {{"voiceFnTapModeEnabled", true}, {"voiceKeyMode", "left_option"}},
     std::nullopt,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.interfacePreferences.voiceKeyMode, VoiceKeyMode::leftOption);
       EXPECT_FALSE(plan.interfacePreferences.voiceFnTapModeEnabled);
     }},
    {"Fn-tap mode with the voice key left out keeps Fn",
     {{"voiceFnTapModeEnabled", true},
      {"showStatusBarIcon", false},
      {"openMainWindowAtLaunch", true}},
     std::nullopt,
     {},
     {},
     [](const Plan& plan) {
       EXPECT_EQ(plan.interfacePreferences.voiceKeyMode, VoiceKeyMode::function);
       EXPECT_TRUE(plan.interfacePreferences.voiceFnTapModeEnabled);
       EXPECT_EQ(plan.interfacePreferences.showStatusBarIcon, false);
       EXPECT_EQ(plan.interfacePreferences.openMainWindowAtLaunch, true);
     }},
};

TEST(ConfigurationImportDecision, PlansEachKindOfEntryAndReportsWhatItDrops) {
  lumaro::platform::SimWorkspace workspace;
  workspace.placeApplicationBundle("/Applications/Zed.app", "dev.zed.Zed");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Json document = test::minimalConfigurationDocument();
    document.update(c.change);
    auto checked = ConfigurationExchange::validatedConfiguration(
        lumaro::bytesOf(lumaro::json::dump(document)));
    ASSERT_TRUE(checked);
    const auto plan = decideConfigurationImport(*checked, {c.selectedModel, workspace});
    if (c.rejected.empty() && c.missingApplications.empty()) {
      EXPECT_EQ(plan.report, std::nullopt);
    } else {
      EXPECT_EQ(plan.report, (ConfigurationImportReport{c.rejected, c.missingApplications}));
    }
    c.expect(plan);
  }
}

}  // namespace
}  // namespace kestrune
