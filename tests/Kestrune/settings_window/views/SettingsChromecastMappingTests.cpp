// The Chromecast mapping page's answers and callbacks on a recording coordinator: titles and
// summaries of known and unknown controls and triggers, configured against disabled bindings and
// the hold modes, the reserve of the system and of a mapping profile's scope, and what a trigger
// row, a hold pill and the voice banner change on the page.

#include "Kestrune/settings_window/SettingsChromecastMapping.h"

#include <gtest/gtest.h>

#include <string>

#include "Foundation/EnumTable.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using B = RemoteButton;
using T = ButtonTrigger;
using Summary = ChromecastMappingSlotSummary;

class SettingsChromecastMappingTest : public SettingsViewTest {
 protected:
  SettingsChromecastMappingTest() {
    settings->profiles().remoteDeviceProfiles = {
        remoteProfile(1, XiaomiRemoteModel::chromecastVoiceRemote)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
  }

  SettingsChromecastMapping& chromecast() { return view->chromecastMapping(); }
  SettingsMappingPage& page() { return view->mapping(); }
  SettingsMappingEditor& editor() { return view->mappingEditor(); }
  std::string text(std::string_view key) { return texts.text(key); }
  void bind(ButtonAction action, B button, T trigger) {
    ConfiguredButtonAction configured;
    configured.action = action;
    ASSERT_TRUE(settings->profiles().writeBaseBinding(configured, button, trigger, profileUuid(1)));
  }

  std::set<std::string> allIDs() {
    std::set<std::string> ids;
    for (auto control : lumaro::allCases<ChromecastRemoteControl>()) {
      ids.emplace(canvasControlID(control));
    }
    return ids;
  }
};

TEST_F(SettingsChromecastMappingTest, ANewViewSelectsTheOkCard) {
  EXPECT_EQ(page().selectedChromecastControlID.get(), "select");
}

TEST_F(SettingsChromecastMappingTest, TitlesOfKnownAndUnknownControlsAndTriggers) {
  EXPECT_EQ(chromecast().chromecastButtonTitle("select"), displayName(B::ok, texts));
  EXPECT_EQ(chromecast().chromecastButtonTitle("volume_up"), displayName(B::volumeUp, texts));
  for (const char* unknown : {"menu", "volumeUp", "", "ok"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(chromecast().chromecastButtonTitle(unknown), unknown);
  }
  EXPECT_EQ(chromecast().chromecastTriggerTitle("singleClick"), text("trigger.single_click"));
  EXPECT_EQ(chromecast().chromecastTriggerTitle("doubleClick"), text("trigger.double_click"));
  EXPECT_EQ(chromecast().chromecastTriggerTitle("longPress"), text("trigger.long_press"));
  for (const char* unknown : {"tripleClick", "single_click", ""}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(chromecast().chromecastTriggerTitle(unknown), unknown);
  }
}

TEST_F(SettingsChromecastMappingTest, UnknownIdsAndTriggersGetTheFallbacksAndChangeNothing) {
  const Summary disabled{text("action.disabled"), false, std::nullopt};
  EXPECT_EQ(chromecast().chromecastActionSummary("menu", "singleClick"), disabled);
  EXPECT_EQ(chromecast().chromecastActionSummary("select", "tripleClick"), disabled);
  EXPECT_EQ(chromecast().chromecastHoldSummary("menu"),
            (Summary{text("button_mapping.hold.entry"), false, std::nullopt}));

  page().selectedRemoteButton = B::menu;
  const auto before = page().mappingFilterScrollRequest.get();
  chromecast().editChromecastAction("menu", "singleClick");
  chromecast().editChromecastAction("select", "tripleClick");
  chromecast().editChromecastHold("menu");
  EXPECT_EQ(page().selectedChromecastControlID.get(), "select");
  EXPECT_EQ(page().selectedRemoteButton.get(), B::menu);
  EXPECT_EQ(page().mappingEditingTarget.get(), std::nullopt);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), before);
  EXPECT_EQ(page().mappingEditorScrollRequest.get(), 0);
}

TEST_F(SettingsChromecastMappingTest, ATriggerIsConfiguredUnlessItsActionIsDisabled) {
  bind(ButtonAction::escape, B::back, T::singleClick);
  bind(ButtonAction::disabled, B::back, T::doubleClick);
  const Summary bound = chromecast().chromecastActionSummary("back", "singleClick");
  EXPECT_EQ(bound.text, editor().mappingActionSummary(B::back, T::singleClick, std::nullopt));
  EXPECT_TRUE(bound.isConfigured);
  EXPECT_EQ(bound.detail, std::nullopt);
  // Bound to nothing on purpose: a text of its own, still unconfigured.
  const Summary none = chromecast().chromecastActionSummary("back", "doubleClick");
  EXPECT_FALSE(none.text.empty());
  EXPECT_EQ(none.text, editor().mappingActionSummary(B::back, T::doubleClick, std::nullopt));
  EXPECT_FALSE(none.isConfigured);
  // The select control reads the ok button's bindings.
  bind(ButtonAction::returnKey, B::ok, T::longPress);
  EXPECT_EQ(chromecast().chromecastActionSummary("select", "longPress").text,
            editor().mappingActionSummary(B::ok, T::longPress, std::nullopt));
}

TEST_F(SettingsChromecastMappingTest, TheHoldPillIsConfiguredUnlessTheModeIsOnce) {
  const Summary once = chromecast().chromecastHoldSummary("up");
  EXPECT_FALSE(once.isConfigured);
  EXPECT_EQ(once.text, editor().mappingHoldSummary(B::up, std::nullopt, true));

  settings->interaction().setHoldMode(RemoteButtonHoldMode::repeatSingle, B::up);
  ASSERT_EQ(editor().mappingHoldMode(B::up), RemoteButtonHoldMode::repeatSingle);
  const Summary repeating = chromecast().chromecastHoldSummary("up");
  EXPECT_TRUE(repeating.isConfigured);
  EXPECT_EQ(repeating.text, editor().mappingHoldSummary(B::up, std::nullopt, true));
  EXPECT_EQ(repeating.detail, editor().mappingHoldSummary(B::up, std::nullopt, false));
  EXPECT_NE(repeating.text, once.text);
}

TEST_F(SettingsChromecastMappingTest, AProfileReservesEveryCardButKeepsTheSummaries) {
  bind(ButtonAction::escape, B::home, T::singleClick);
  const Summary base = chromecast().chromecastActionSummary("home", "singleClick");
  EXPECT_TRUE(chromecast().chromecastReservedControlIDs().empty());
  EXPECT_TRUE(chromecast().profileScopeReservedChromecastControlIDs().empty());

  page().editingMappingProfileID = profileUuid(40);
  EXPECT_EQ(chromecast().chromecastReservedControlIDs(), allIDs());
  EXPECT_EQ(chromecast().profileScopeReservedChromecastControlIDs().size(), 14u);
  EXPECT_EQ(chromecast().chromecastActionSummary("home", "singleClick").text, base.text);

  page().editingMappingProfileID = std::nullopt;
  EXPECT_TRUE(chromecast().chromecastReservedControlIDs().empty());
  // The system keeps nothing, whatever the user's switch and exceptions say.
  settings->preferences().chromecastAllowSystemReservedKeys = true;
  settings->preferences().chromecastSystemReservedExceptions = {"home"};
  EXPECT_TRUE(chromecast().chromecastReservedControlIDs().empty());
}

TEST_F(SettingsChromecastMappingTest, ARowSelectsItsCardAndOpensTheActionEditorOnItsChip) {
  bind(ButtonAction::escape, B::ok, T::singleClick);
  page().mappingHoldEditingButton = B::up;
  chromecast().editChromecastAction("select", "singleClick");
  EXPECT_EQ(page().selectedChromecastControlID.get(), "select");
  EXPECT_EQ(page().selectedRemoteButton.get(), B::ok);
  EXPECT_EQ(page().mappingActionFilter.get(),
            editor().mappingFilterForConfiguredAction(B::ok, T::singleClick));
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 1);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_EQ(page().mappingEditingTarget.get(), (ShortcutEditingTarget{B::ok, T::singleClick}));

  chromecast().editChromecastAction("volume_down", "doubleClick");
  EXPECT_EQ(page().selectedChromecastControlID.get(), "volume_down");
  EXPECT_EQ(page().selectedRemoteButton.get(), B::volumeDown);
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 2);
  EXPECT_EQ(page().mappingEditingTarget.get(),
            (ShortcutEditingTarget{B::volumeDown, T::doubleClick}));
}

TEST_F(SettingsChromecastMappingTest, ThePillClosesTheActionEditorAndCaptureAndScrollsToTheHold) {
  page().mappingEditingTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  page().shortcutCaptureTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  chromecast().editChromecastHold("netflix");
  EXPECT_EQ(page().selectedChromecastControlID.get(), "netflix");
  EXPECT_EQ(page().selectedRemoteButton.get(), B::netflix);
  EXPECT_EQ(page().mappingEditingTarget.get(), std::nullopt);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(view->applications().applicationShortcutCaptureProfileID.get(), std::nullopt);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), B::netflix);
  EXPECT_EQ(page().mappingEditorScrollTarget.get(), "mapping-hold-editor");
  EXPECT_EQ(page().mappingEditorScrollRequest.get(), 1);
}

TEST_F(SettingsChromecastMappingTest, TheBannerOpensAndClosesTheVoicePanel) {
  page().mappingEditingTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  chromecast().presentChromecastVoiceSettings();
  EXPECT_TRUE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().mappingVoiceSettingsRequest.get(), 1);
  EXPECT_EQ(page().mappingEditingTarget.get(), std::nullopt);
  chromecast().presentChromecastVoiceSettings();
  EXPECT_FALSE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().mappingVoiceSettingsRequest.get(), 1);
  chromecast().presentChromecastVoiceSettings();
  EXPECT_TRUE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().mappingVoiceSettingsRequest.get(), 2);
}

}  // namespace
}  // namespace kestrune::test
