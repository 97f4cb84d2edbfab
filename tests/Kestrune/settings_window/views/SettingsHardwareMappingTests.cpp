// The hardware mapping page's behaviour on a recording coordinator and the virtual main queue:
// the reactions to the selected remote, its model, the editing target, the hold button, the
// scroll requests and the learning result; the scrolls the page opens with; the canvas's
// selection callbacks, sources, details and reserved buttons; the custom mapping switch; the
// scrolled-state probe; the gesture timing draft; and the two notices with their item keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsNoticeItems.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"
#include "tests/support/StringTables.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using B = RemoteButton;
using T = ButtonTrigger;
using Scroll = MappingScrollRequest;
using Source = RemoteMappingActionSource;
using Display = MappingDisplayValue<MappingBindingDisplay>;
using Explicit = ExplicitMappingValue<MappingBindingDisplay>;
using Style = MappingNoticeLineStyle;

// The macro feature's mapping-profile questions answered as a test scripts them.
class ScopedButtonsCatalog final : public MacroFeatureCatalog {
 public:
  std::vector<ButtonMappingProfile> mappingProfiles(
      const std::optional<lumaro::Uuid>&) const override {
    return {};
  }
  bool isProfileScopedButton(std::string_view raw) const override {
    return std::ranges::find(scoped, raw) != scoped.end();
  }
  std::vector<ButtonLibraryAction> macroLibrary() const override { return {}; }
  std::optional<lumaro::Uuid> createMappingProfile(
      const std::string&, const std::optional<lumaro::Uuid>&,
      const std::vector<UnifiedButtonBinding>&, const std::map<std::string, std::string>&,
      const std::map<std::string, std::string>&) override {
    return std::nullopt;
  }

  std::vector<std::string> scoped;
};

RemoteButtonGestureLearningResult suggesting(std::int64_t doubleClick, std::int64_t longPress) {
  RemoteButtonGestureLearningResult result;
  result.singleClickMilliseconds = 140;
  result.doubleClickMilliseconds = 180;
  result.longPressMilliseconds = 620;
  result.suggestedTiming = {doubleClick, longPress, std::nullopt};
  return result;
}

class SettingsHardwareMappingTest : public SettingsViewTest {
 protected:
  SettingsHardwareMappingTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1, XiaomiRemoteModel::rc001),
                                                 remoteProfile(2, XiaomiRemoteModel::rc001),
                                                 remoteProfile(3, XiaomiRemoteModel::rc003)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    macroCatalog = &catalog;
  }

  // A window made with the options whose mapping page is shown now; what that did on the queue
  // has run, and the calls and requests so far are forgotten unless `keep`.
  void showPage(SettingsViewOptions options = {}, bool keep = false) {
    makeView(std::move(options));
    mapping().pageShown();
    queue.runDue();
    if (!keep) {
      calls.clear();
      seen = mapping().scrollRequests().size();
    }
  }

  // The scrolls asked for since the last look, after the queue ran.
  std::vector<Scroll> newScrolls() {
    queue.runDue();
    const auto& all = mapping().scrollRequests();
    std::vector<Scroll> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    return fresh;
  }

  SettingsHardwareMapping& mapping() { return view->hardwareMapping(); }
  SettingsMappingPage& page() { return view->mapping(); }
  std::string text(std::string_view key) { return texts.text(key); }

  ScopedButtonsCatalog catalog;
  std::size_t seen = 0;
};

const Scroll kFilterAnimated{"mapping-action-filter", true};
const Scroll kHoldEditorAnimated{"mapping-hold-editor", true};

// ---- The reactions ----

TEST_F(SettingsHardwareMappingTest, WithoutARemoteTheDraftIsTheDefaultTiming) {
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  showPage({}, true);
  EXPECT_EQ(page().gestureTimingDraft.get(), (RemoteButtonGestureTiming{300, 550, std::nullopt}));
  EXPECT_EQ(page().gestureTimingDraftModel.get(), std::nullopt);
  EXPECT_FALSE(page().gestureTimingSaveConfirmed.get());
  EXPECT_TRUE(calls.empty()) << calls.front();
  EXPECT_TRUE(mapping().scrollRequests().empty());
}

TEST_F(SettingsHardwareMappingTest, AnotherRemoteClosesEveryEditorAndStartsAtTheTop) {
  showPage();
  page().mappingEditingTarget = ShortcutEditingTarget{B::ok, T::doubleClick};
  page().mappingHoldEditingButton = B::menu;
  page().isMappingVoiceSettingsPresented = true;
  page().shortcutCaptureTarget = ShortcutEditingTarget{B::ok, T::doubleClick};
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  newScrolls();

  settings->profiles().selectRemoteProfile(profileUuid(2));

  EXPECT_EQ(calls, std::vector<std::string>{"cancelButtonGestureLearning(remote_changed)"});
  EXPECT_EQ(page().mappingEditingTarget.get(), std::nullopt);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_FALSE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(view->applications().applicationShortcutCaptureProfileID.get(), std::nullopt);
  EXPECT_EQ(newScrolls(), (std::vector<Scroll>{{"mapping-page-top", false}}));
}

TEST_F(SettingsHardwareMappingTest, OnlyARealChangeOfTheRemoteOrItsModelReacts) {
  showPage();
  settings->profiles().selectedRemoteProfileID = profileUuid(1);
  settings->profiles().remoteDeviceProfiles = settings->profiles().remoteDeviceProfiles.get();
  EXPECT_TRUE(calls.empty()) << calls.front();
  EXPECT_TRUE(newScrolls().empty());

  auto profiles = settings->profiles().remoteDeviceProfiles.get();
  profiles[0].model = XiaomiRemoteModel::rc003;
  settings->profiles().remoteDeviceProfiles = profiles;
  EXPECT_EQ(calls, std::vector<std::string>{"cancelButtonGestureLearning(remote_model_changed)"});
  EXPECT_EQ(page().gestureTimingDraftModel.get(), XiaomiRemoteModel::rc003);
  EXPECT_TRUE(newScrolls().empty());
}

TEST_F(SettingsHardwareMappingTest, ATriggerPickedClosesTheVoicePanelAndScrollsToTheFilterBar) {
  showPage();
  page().isMappingVoiceSettingsPresented = true;
  mapping().editTrigger(B::ok, T::singleClick);
  EXPECT_FALSE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().mappingEditingTarget.get(), (ShortcutEditingTarget{B::ok, T::singleClick}));
  EXPECT_EQ(page().selectedRemoteButton.get(), B::ok);
  // One through the filter scroll request, one through the new target.
  EXPECT_EQ(newScrolls(), (std::vector<Scroll>{kFilterAnimated, kFilterAnimated}));

  ButtonMappingSaveState saved = page().mappingActionSave.get();
  saved.outcome = ButtonMappingWriteRecovery::Outcome::saved;
  page().mappingActionSave = saved;
  mapping().editTrigger(B::ok, T::singleClick);
  EXPECT_EQ(page().mappingActionSave.get(), saved);
  EXPECT_EQ(newScrolls(), std::vector<Scroll>{kFilterAnimated});

  mapping().editTrigger(B::ok, T::longPress);
  const ButtonMappingSaveState& fresh = page().mappingActionSave.get();
  EXPECT_EQ(fresh.outcome, std::nullopt);
  EXPECT_EQ(fresh.target, std::nullopt);
  EXPECT_NE(fresh.receipt, saved.receipt);
}

TEST_F(SettingsHardwareMappingTest, AHoldChipOpensTheHoldEditorAndATriggerReplacesIt) {
  showPage();
  page().isMappingVoiceSettingsPresented = true;
  page().mappingEditingTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  page().shortcutCaptureTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  newScrolls();

  mapping().editHold(B::volumeUp);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), B::volumeUp);
  EXPECT_EQ(page().mappingEditingTarget.get(), std::nullopt);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(view->applications().applicationShortcutCaptureProfileID.get(), std::nullopt);
  EXPECT_FALSE(page().isMappingVoiceSettingsPresented.get());
  // One through the new hold button, one through the editor scroll request.
  EXPECT_EQ(newScrolls(), (std::vector<Scroll>{kHoldEditorAnimated, kHoldEditorAnimated}));

  mapping().editTrigger(B::volumeUp, T::doubleClick);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_EQ(page().mappingEditingTarget.get(),
            (ShortcutEditingTarget{B::volumeUp, T::doubleClick}));
}

TEST_F(SettingsHardwareMappingTest, TheVoicePanelEntryScrollsToThePanel) {
  showPage();
  view->mappingEditor().presentMappingVoiceSettings();
  EXPECT_EQ(newScrolls(), (std::vector<Scroll>{{"mapping-voice-settings", true}}));
  view->mappingEditor().presentMappingVoiceSettings();
  EXPECT_TRUE(newScrolls().empty());
}

TEST_F(SettingsHardwareMappingTest, AHiddenPageDoesNotReact) {
  showPage();
  mapping().pageHidden();
  settings->profiles().selectRemoteProfile(profileUuid(2));
  mapping().editTrigger(B::ok, T::singleClick);
  EXPECT_TRUE(calls.empty()) << calls.front();
  EXPECT_TRUE(newScrolls().empty());
}

TEST_F(SettingsHardwareMappingTest, TheScrollsThePageOpensWith) {
  struct Case {
    const char* name;
    bool panel;
    std::optional<B> target;
    std::optional<B> hold;
    bool toGestureTiming;
    std::string filter;
    std::vector<Scroll> scrolls;
  };
  const Case cases[] = {
      {"nothing open", false, {}, {}, false, "all", {}},
      {"the panel wins", true, B::ok, B::menu, false, "all", {{"mapping-voice-settings", false}}},
      {"a target", false, B::ok, {}, false, "all", {{"mapping-action-filter", false}}},
      {"only a hold button", false, {}, B::menu, false, "all", {{"mapping-hold-editor", false}}},
      {"gesture timing, no editor",
       false,
       {},
       {},
       true,
       "all",
       {{"mapping-gesture-timing", false}}},
      {"gesture timing, then the filter bar",
       false,
       B::ok,
       {},
       true,
       "buttonSpeed",
       {{"mapping-gesture-timing", false}, {"mapping-action-filter", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsViewOptions options;
    options.initialMappingVoiceSettingsPresented = c.panel;
    options.initialMappingEditingButton = c.target;
    options.initialMappingScrollsToGestureTiming = c.toGestureTiming;
    options.initialMappingActionFilter = c.filter;
    makeView(std::move(options));
    page().mappingHoldEditingButton = c.hold;
    mapping().pageShown();
    EXPECT_TRUE(mapping().scrollRequests().empty()) << "asked for before the queue ran";
    queue.runDue();
    EXPECT_EQ(mapping().scrollRequests(), c.scrolls);
  }
}

TEST_F(SettingsHardwareMappingTest, TheFilterDecidesTheBindingEditorsParts) {
  using F = MappingActionFilter;
  for (const F filter : lumaro::allCases<F>()) {
    SCOPED_TRACE(lumaro::toRaw(filter));
    const MappingBindingEditorParts expected =
        filter == F::all           ? MappingBindingEditorParts{true, true, true}
        : filter == F::hold        ? MappingBindingEditorParts{false, true, false}
        : filter == F::buttonSpeed ? MappingBindingEditorParts{false, false, true}
                                   : MappingBindingEditorParts{true, false, false};
    EXPECT_EQ(mappingBindingEditorParts(filter), expected);
  }
  EXPECT_EQ(mappingEditorArea(true, true), MappingEditorArea::bindingEditor);
  EXPECT_EQ(mappingEditorArea(false, true), MappingEditorArea::holdEditor);
  EXPECT_EQ(mappingEditorArea(false, false), MappingEditorArea::none);
}

// ---- The custom mapping switch ----

TEST_F(SettingsHardwareMappingTest, SwitchingOnWithoutAPermissionRaisesThePromptInstead) {
  for (const auto& [inputMonitoring, accessibility] :
       {std::pair{false, true}, std::pair{true, false}}) {
    permissionState.inputMonitoring = inputMonitoring;
    permissionState.accessibility = accessibility;
    showPage();
    view->setCustomMappingEnabled(true);
    EXPECT_TRUE(settings->preferences().customMappingEnabled.get());
    EXPECT_TRUE(view->permissions().isMappingPermissionAlertPresented.get());
    EXPECT_EQ(calls, std::vector<std::string>{"permissions"});
  }
}

TEST_F(SettingsHardwareMappingTest, SwitchingOffOrOnWithBothPermissionsAppliesTheHIDSettings) {
  for (const bool granted : {false, true}) {
    permissionState.inputMonitoring = granted;
    permissionState.accessibility = granted;
    showPage();
    view->permissions().isWaitingForMappingPermissions = true;
    view->setCustomMappingEnabled(false);
    EXPECT_FALSE(settings->preferences().customMappingEnabled.get());
    EXPECT_FALSE(view->permissions().isWaitingForMappingPermissions.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"permissions", "applyHIDSettings(true, true)"}));
  }
  calls.clear();
  view->setCustomMappingEnabled(true);
  EXPECT_FALSE(view->permissions().isMappingPermissionAlertPresented.get());
  EXPECT_EQ(calls, (std::vector<std::string>{"permissions", "applyHIDSettings(true, true)"}));
}

// ---- The scrolled-state probe ----

TEST_F(SettingsHardwareMappingTest, TheContentCountsAsScrolledBelowHalfAPoint) {
  showPage();
  for (const auto& [minY, scrolled] :
       {std::pair{0.0, false}, std::pair{-0.5, false}, std::pair{-0.51, true},
        std::pair{-240.0, true}, std::pair{0.0, false}}) {
    SCOPED_TRACE(minY);
    mapping().contentMinYChanged(minY);
    EXPECT_EQ(page().mappingContentIsScrolled.get(), scrolled);
    EXPECT_EQ(mappingContentIsScrolled(minY), scrolled);
  }
}

// ---- The canvas ----

TEST_F(SettingsHardwareMappingTest, WithoutAProfileEveryEntryIsTheBaseMapping) {
  showPage();
  const RemoteMappingCanvasInputs inputs = mappingCanvasInputs(view->ports().mapping);
  EXPECT_TRUE(inputs.reservedButtons.empty());
  EXPECT_EQ(inputs.remoteModel, XiaomiRemoteModel::rc001);
  const SettingsMappingCanvasSource source(view->ports().mapping.page);
  for (const B button : lumaro::allCases<B>()) {
    EXPECT_EQ(source.actionSource(button, T::doubleClick), Source::base);
  }
  const MappingBindingDisplay shown{configured(ButtonAction::commandCopy), "Copy", "Copy text",
                                    true};
  for (const Display& display :
       {Display(InheritedMappingValue{}), Display(UnavailableMappingValue{})}) {
    EXPECT_EQ(mappingActionSource(false, display), Source::base);
    EXPECT_EQ(mappingActionDetail(false, display, texts, nullptr, nullptr), "");
  }
  EXPECT_EQ(mappingActionSource(false, Explicit{shown}), Source::base);
  EXPECT_EQ(mappingActionDetail(false, Explicit{shown}, texts, nullptr, nullptr), "Copy text");
  // A macro is named by the unavailable text, whatever its detailed text.
  EXPECT_EQ(mappingActionDetail(
                false, Explicit{{configured(ButtonAction::combinationAction), "", "Macro", true}},
                texts, nullptr, nullptr),
            text("button_mapping.macro_unavailable"));
}

TEST_F(SettingsHardwareMappingTest, WhileAProfileIsEditedTheDetailTellsWhereABindingComesFrom) {
  const auto summary = [](const ConfiguredButtonAction& action) {
    return std::string(lumaro::toRaw(action.action));
  };
  const auto base = [] { return std::string("Base action"); };
  const std::string profile = text("button_mapping.source.profile");
  const auto fromProfile = [&](const std::string& name) {
    return texts.formatted("button_mapping.source.profile", {name});
  };
  struct Case {
    const char* name;
    Display display;
    Source source;
    std::string detail;
  };
  const Case cases[] = {
      {"inherited", InheritedMappingValue{}, Source::inherited,
       text("button_mapping.binding.inherited") + "：Base action"},
      {"unavailable", UnavailableMappingValue{}, Source::unavailable,
       text("button_mapping.save.unavailable")},
      {"explicit without an action", Explicit{{std::nullopt, "Nothing", "Nothing here", true}},
       Source::base, "Nothing here"},
      {"detail equal to the summary",
       Explicit{{configured(ButtonAction::commandCopy), "", "commandCopy", true}},
       Source::explicit_, fromProfile("commandCopy")},
      {"empty detail", Explicit{{configured(ButtonAction::commandCopy), "", "", true}},
       Source::explicit_, fromProfile("commandCopy")},
      {"another detail", Explicit{{configured(ButtonAction::commandCopy), "", "Copies", true}},
       Source::explicit_, fromProfile("commandCopy") + " · Copies"},
      {"a macro", Explicit{{configured(ButtonAction::combinationAction), "", "Macro", true}},
       Source::explicit_, fromProfile(text("button_mapping.macro_unavailable")) + " · Macro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mappingActionSource(true, c.display), c.source);
    EXPECT_EQ(mappingActionDetail(true, c.display, texts, summary, base), c.detail);
  }
}

TEST_F(SettingsHardwareMappingTest, EditingAProfileReservesEveryButtonAndHintsItsScope) {
  catalog.scoped = {"ok", "menu"};
  SettingsViewOptions options;
  options.initialMappingProfileID = profileUuid(40);
  showPage(std::move(options));
  const RemoteMappingCanvasInputs inputs = mappingCanvasInputs(view->ports().mapping);
  EXPECT_EQ(inputs.reservedButtons.size(), lumaro::allCases<B>().size());
  EXPECT_EQ(inputs.reservedButtons.size(), 17u);
  // The store's binding is the profile's explicit one here.
  EXPECT_EQ(
      SettingsMappingCanvasSource(view->ports().mapping.page).actionSource(B::ok, T::singleClick),
      Source::explicit_);
  const std::string names = view->mappingEditor().profileScopedButtonNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(mappingProfileHint(view->ports().mapping.page, texts),
            texts.formatted("button_mapping.profile_scope_hint", {names}));

  catalog.scoped.clear();
  EXPECT_EQ(mappingProfileHint(view->ports().mapping.page, texts), std::nullopt);
  page().editingMappingProfileID = std::nullopt;
  catalog.scoped = {"ok"};
  EXPECT_EQ(mappingProfileHint(view->ports().mapping.page, texts), std::nullopt);
}

TEST_F(SettingsHardwareMappingTest, TheCanvasRequestsWriteThePagesState) {
  showPage();
  coordinator.mapping.activeButtons = {B::up};
  coordinator.connection.streaming = true;
  RemoteMappingCanvasInputs inputs = mappingCanvasInputs(view->ports().mapping);
  EXPECT_EQ(inputs.activeButtons, std::set<B>{B::up});
  EXPECT_TRUE(inputs.voiceActive);
  inputs.selectedButton.set(B::back);
  EXPECT_EQ(page().selectedRemoteButton.get(), B::back);
  RemoteMappingCanvasRequests canvas;
  const auto followed = followMappingCanvasRequests(view->ports().mapping.requests, canvas);
  canvas.editRequested().emit(B::home, T::longPress);
  EXPECT_EQ(page().mappingEditingTarget.get(), (ShortcutEditingTarget{B::home, T::longPress}));
  canvas.holdEditRequested().emit(B::home);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), B::home);
  canvas.voiceSettingsRequested().emit();
  EXPECT_TRUE(page().isMappingVoiceSettingsPresented.get());
  const SettingsMappingCanvasSource source(view->ports().mapping.page);
  EXPECT_EQ(source.actionSummary(B::ok, T::singleClick),
            view->mappingEditor().mappingActionSummary(B::ok, T::singleClick, std::nullopt));
  EXPECT_EQ(source.actionDetail(B::ok, T::singleClick), "");

  settings->profiles().selectedRemoteProfileID = std::nullopt;
  EXPECT_EQ(mappingCanvasInputs(view->ports().mapping).remoteModel, std::nullopt);
}

// ---- The gesture timing draft and the learning result ----

TEST_F(SettingsHardwareMappingTest, TheDraftComesFromTheStoreWithItsLastLearning) {
  settings->interaction().setButtonGestureTiming({250, 700, std::nullopt},
                                                 XiaomiRemoteModel::rc001);
  settings->interaction().setButtonGestureLearning({120, 190, 640, 250, 700},
                                                   XiaomiRemoteModel::rc001);
  showPage({}, true);
  EXPECT_EQ(page().gestureTimingDraft.get(), (RemoteButtonGestureTiming{250, 700, std::nullopt}));
  EXPECT_EQ(page().gestureTimingDraftModel.get(), XiaomiRemoteModel::rc001);
  EXPECT_EQ(std::ranges::count_if(calls,
                                  [](const std::string& call) {
                                    return call.starts_with("restoreButtonGestureLearning");
                                  }),
            1);
  EXPECT_EQ(calls,
            std::vector<std::string>{
                "restoreButtonGestureLearning(rc001 measured 120/190/640 suggested 250/700)"});
}

TEST_F(SettingsHardwareMappingTest, ALearningResultOfTheDraftsModelReplacesTheDraft) {
  settings->interaction().setButtonGestureTiming({250, 700, std::nullopt},
                                                 XiaomiRemoteModel::rc001);
  showPage();
  page().gestureTimingSaveConfirmed = true;
  RemoteButtonGestureLearningStatus status;
  status.model = XiaomiRemoteModel::rc001;
  coordinator.mapping.learningStatus = status;
  coordinator.mapping.learningResult = suggesting(200, 600);

  EXPECT_EQ(page().gestureTimingDraft.get(), (RemoteButtonGestureTiming{200, 600, std::nullopt}));
  EXPECT_FALSE(page().gestureTimingSaveConfirmed.get());
  EXPECT_EQ(settings->interaction().buttonGestureTiming(XiaomiRemoteModel::rc001),
            (RemoteButtonGestureTiming{250, 700, std::nullopt}));
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::rc001),
            (StoredButtonGestureLearning{140, 180, 620, 200, 600}));
}

TEST_F(SettingsHardwareMappingTest, AnotherModelsOrAClearedResultChangesNothing) {
  showPage();
  RemoteButtonGestureLearningStatus status;
  status.model = XiaomiRemoteModel::rc003;
  coordinator.mapping.learningStatus = status;
  coordinator.mapping.learningResult = suggesting(200, 600);
  coordinator.mapping.learningResult = std::nullopt;
  EXPECT_EQ(page().gestureTimingDraft.get(), RemoteButtonGestureTiming{});
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::rc001), std::nullopt);
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::rc003), std::nullopt);

  // Without a remote a result without a model still fills the draft, and nothing is stored.
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  coordinator.mapping.learningStatus = RemoteButtonGestureLearningStatus{};
  coordinator.mapping.learningResult = suggesting(200, 600);
  EXPECT_EQ(page().gestureTimingDraft.get(), (RemoteButtonGestureTiming{200, 600, std::nullopt}));
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::rc001), std::nullopt);
}

// ---- The notices ----

TEST(SettingsNoticeItems, StorageKeysBecomeDistinctGroupsInTheirOrder) {
  using Import = ConfigurationImportNoticeText;
  using Corrupted = CorruptedSettingsNotice;
  const std::string importButtons = "settings.import_notice.item.button_mapping";
  EXPECT_EQ(Import::affectedItemKeys({"buttonBindings", "buttonShortcuts"}),
            std::vector<std::string>{importButtons});
  EXPECT_EQ(Import::affectedItemKeys({"selectedAudioDeviceUID", "noSuchKey", "buttonBindings"}),
            (std::vector<std::string>{importButtons, "settings.import_notice.item.audio_device",
                                      "settings.import_notice.item.other"}));
  EXPECT_EQ(Import::affectedItemKeys({"usage.voiceSessionRanking"}),
            std::vector<std::string>{"settings.import_notice.item.other"});
  EXPECT_EQ(Corrupted::affectedItemKeys({"usage.voiceSessionRanking"}),
            std::vector<std::string>{"settings.corrupted.item.statistics"});
  EXPECT_EQ(Corrupted::affectedItemKeys({"remoteDeviceProfile", "customApplicationProfiles"}),
            (std::vector<std::string>{"settings.corrupted.item.custom_application",
                                      "settings.corrupted.item.other"}));
  EXPECT_TRUE(Import::affectedItemKeys({}).empty());
  EXPECT_TRUE(Corrupted::affectedItemKeys({}).empty());
}

TEST(SettingsNoticeItems, BothStringTablesHoldEveryItemKey) {
  for (const char* language : {"en", "zh-Hans"}) {
    const StringTable table =
        readStringTable(resourcesFolder() / (std::string(language) + ".lproj/Localizable.strings"));
    for (std::string_view key : ConfigurationImportNoticeText::itemKeyOrder) {
      EXPECT_TRUE(table.contains(std::string(key))) << language << " " << key;
    }
    for (std::string_view key : CorruptedSettingsNotice::itemKeyOrder) {
      EXPECT_TRUE(table.contains(std::string(key))) << language << " " << key;
    }
  }
}

TEST_F(SettingsHardwareMappingTest, TheImportNoticeNamesGroupsAndApplicationsAsStored) {
  EXPECT_EQ(configurationImportNoticeLines(std::nullopt, texts), std::nullopt);
  const MappingNoticeLine title{text("settings.import_notice.title"), Style::title};
  const MappingNoticeLine next{text("settings.import_notice.next_step"), Style::secondary};
  EXPECT_EQ(configurationImportNoticeLines(ConfigurationImportReport{}, texts),
            (std::vector<MappingNoticeLine>{title, next}));

  const std::string separator = text("settings.import_notice.separator");
  const auto lines = configurationImportNoticeLines(
      ConfigurationImportReport{{"buttonBindings", "secondaryButtonBindings"},
                                {"Zeta %@ App", "<b>Alpha</b>"}},
      texts);
  EXPECT_EQ(lines, (std::vector<MappingNoticeLine>{
                       title,
                       {texts.formatted("settings.import_notice.rejected",
                                        {text("settings.import_notice.item.button_mapping")})},
                       {texts.formatted("settings.import_notice.missing_app",
                                        {"Zeta %@ App" + separator + "<b>Alpha</b>"})},
                       next}));
}

TEST_F(SettingsHardwareMappingTest, TheCorruptedNoticeShowsWhileAKeyIsListed) {
  EXPECT_EQ(corruptedSettingsNoticeLines({}, texts), std::nullopt);
  EXPECT_EQ(
      corruptedSettingsNoticeLines({"customAplicationProfiles"}, texts),
      (std::vector<MappingNoticeLine>{
          {text("settings.corrupted.title"), Style::title},
          {texts.formatted("settings.corrupted.summary", {text("settings.corrupted.item.other")})},
          {text("settings.corrupted.recovery"), Style::secondary},
          {text("settings.corrupted.next_step"), Style::secondary},
      }));
  const std::string separator = text("settings.corrupted.separator");
  EXPECT_EQ((*corruptedSettingsNoticeLines({"usage.dailyStatistics", "buttonBindings"}, texts))[1],
            (MappingNoticeLine{
                texts.formatted("settings.corrupted.summary",
                                {text("settings.corrupted.item.button_mapping") + separator +
                                 text("settings.corrupted.item.statistics")})}));
}

}  // namespace
}  // namespace kestrune::test
