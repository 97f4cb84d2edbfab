// The mapping page's answers and writes over a real settings store whose storage a test can make
// drop a write, keep another value or hold bytes that do not decode: the summaries and the
// filter an editor opens on, binding and hold-mode writes with their read-back, their log lines
// (checked also by the Python grammar), the save status line with its retry, restore link and
// success timer on the virtual queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"
#include "Kestrune/settings_window/MappingSaveStatusTimer.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingSaveStatusPresenter.h"
#include "tests/support/settings_window/ButtonConfigurationLogGrammar.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using Outcome = ButtonMappingWriteRecovery::Outcome;
using Mode = RemoteButtonHoldMode;
using B = RemoteButton;
using T = ButtonTrigger;

constexpr std::string_view kBindingsKey = "unifiedBaseBindings";
constexpr std::string_view kInteractionKey = "buttonInteractionSettings";

// The macro feature's questions answered as a test scripts them.
class ScriptedMacroCatalog final : public MacroFeatureCatalog {
 public:
  std::vector<ButtonMappingProfile> mappingProfiles(
      const std::optional<lumaro::Uuid>&) const override {
    return {};
  }
  bool isProfileScopedButton(std::string_view raw) const override {
    return std::ranges::find(scoped, raw) != scoped.end();
  }
  std::vector<ButtonLibraryAction> macroLibrary() const override { return library; }
  std::optional<lumaro::Uuid> createMappingProfile(
      const std::string&, const std::optional<lumaro::Uuid>&,
      const std::vector<UnifiedButtonBinding>&, const std::map<std::string, std::string>&,
      const std::map<std::string, std::string>&) override {
    return std::nullopt;
  }

  std::vector<std::string> scoped;
  std::vector<ButtonLibraryAction> library;
};

// A status row's expected layout; the tip, when there is one, is the text itself.
MappingSaveStatusLayout shows(std::string_view key, MappingSaveStatusTone tone, bool tip,
                              bool retry = false, bool restore = false) {
  return {key, tone, tip ? std::optional(key) : std::nullopt, retry, restore};
}

// A status line as the editor's row keeps it: built again after every change of the window's
// state, its success timer following the record it shows.
class StatusLine {
 public:
  StatusLine(SettingsView& view, lumaro::MainQueue& queue, B button, std::optional<T> trigger,
             bool holdOnly)
      : editor_(view.mappingEditor()),
        timer_(view.ports().mappingEditor.requests, queue),
        button_(button),
        trigger_(trigger),
        holdOnly_(holdOnly),
        following_(view.stateChanged().connect([this] { build(); })) {
    build();
  }

  const MappingSaveStatus& status() const { return status_; }
  MappingSaveStatusLayout layout() const {
    return mappingSaveStatusLayout(
        {status_.shown, status_.writable, status_.profileEdited, status_.holdOnly});
  }
  std::string_view text() const { return layout().textKey; }

 private:
  void build() {
    status_ = editor_.mappingSaveStatus(button_, trigger_, holdOnly_);
    timer_.follow(status_);
  }

  SettingsMappingEditor& editor_;
  MappingSaveStatusTimer timer_;
  B button_;
  std::optional<T> trigger_;
  bool holdOnly_;
  MappingSaveStatus status_;
  lumaro::Subscription following_;
};

class SettingsMappingEditorTest : public SettingsViewTest {
 protected:
  SettingsMappingEditorTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1), remoteProfile(2)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    settings->interaction().interactionSettings = RemoteButtonInteractionSettings{};
    macroCatalog = &catalog;
    makeView();
  }

  SettingsMappingEditor& editor() { return view->mappingEditor(); }
  SettingsMappingPage& page() { return view->mapping(); }
  std::string text(std::string_view key) { return texts.text(key); }

  void storeMode(B button, std::string_view mode) {
    auto interaction = settings->interaction().interactionSettings.get();
    interaction.modes[std::string(lumaro::toRaw(button))] = std::string(mode);
    settings->interaction().interactionSettings = interaction;
  }

  // The stored bindings replaced, on every later write, by these.
  void keepBindings(const std::vector<UnifiedButtonBinding>& bindings) {
    domain.faults.keepValue(
        std::string(kBindingsKey),
        lumaro::platform::PropertyList(lumaro::bytesOf(*lumaro::json::encodeText(bindings))));
  }
  // The stored hold modes replaced, on every later write, by these.
  void keepModes(std::map<std::string, std::string> modes) {
    RemoteButtonInteractionSettings interaction;
    interaction.modes = std::move(modes);
    domain.faults.keepValue(
        std::string(kInteractionKey),
        lumaro::platform::PropertyList(lumaro::bytesOf(*lumaro::json::encodeText(interaction))));
  }

  // The "BUTTON CONFIGURATION" lines logged so far.
  std::vector<std::string> configurationLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
      if (line.starts_with("BUTTON CONFIGURATION ")) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  // The operation id of a line.
  static std::string idOf(const std::string& line) {
    const auto start = line.find("operation_id=") + 13;
    return line.substr(start, 36);
  }

  ScriptedMacroCatalog catalog;
};

// ---- Summaries, hold texts and the filter ----

TEST_F(SettingsMappingEditorTest, SummariesTellTheBindingsApart) {
  auto& edit = editor();
  edit.saveMappingBinding(ConfiguredButtonAction::disabled(), B::ok, T::singleClick);
  ConfiguredButtonAction shortcutless = configured(ButtonAction::customShortcut);
  ConfiguredButtonAction deletedApplication = configured(ButtonAction::openCustomApplication);
  deletedApplication.applicationProfileID = profileUuid(40);
  ConfiguredButtonAction macro = configured(ButtonAction::combinationAction);
  macro.macroID = "m1";
  // The library the hook holds plays no part: summaries name macros from an empty one.
  catalog.library = {{.id = "m1", .name = "Greeting", .stepCount = 2}};

  EXPECT_EQ(edit.mappingActionSummary(B::ok, T::singleClick, std::nullopt),
            text("button_mapping.action.no_action"));
  EXPECT_EQ(edit.mappingActionSummary(B::youtube, T::singleClick, std::nullopt),
            text("button_mapping.action.not_set"));
  EXPECT_EQ(edit.baseMappingActionSummary(B::youtube, T::singleClick),
            text("button_mapping.action.not_set"));
  EXPECT_EQ(edit.actionSummary(shortcutless), text("button_mapping.action.not_set"));
  EXPECT_EQ(edit.actionSummary(deletedApplication), text("custom_application.not_configured"));
  EXPECT_EQ(edit.actionSummary(macro), text("button_mapping.macro_unavailable"));
  EXPECT_EQ(edit.mappingActionSummary(B::up, T::singleClick, std::nullopt),
            displayName(ButtonAction::arrowUp, texts));
}

TEST_F(SettingsMappingEditorTest, HoldSummariesReadTheStoredModeAndTheHeldAction) {
  auto& edit = editor();
  settings->profiles().setBaseBinding(configured(ButtonAction::volumeUp), B::ok, T::longPress,
                                      profileUuid(1));
  storeMode(B::ok, "repeatLong");
  const std::string volume = displayName(ButtonAction::volumeUp, texts);
  EXPECT_EQ(edit.mappingHoldMode(B::ok), Mode::repeatLong);
  EXPECT_EQ(edit.mappingHoldSummary(B::ok, std::nullopt, true),
            texts.formatted("button_mapping.hold.compact.repeat", {volume}));
  EXPECT_EQ(edit.mappingHoldSummary(B::ok, std::nullopt, false),
            text("button_mapping.hold.repeat_long.prefix") + volume);

  // A stored text that names no mode reads as once.
  storeMode(B::ok, "sometimes");
  EXPECT_EQ(edit.mappingHoldMode(B::ok), Mode::once);
  EXPECT_EQ(edit.mappingHoldSummary(B::ok, std::nullopt, true), text("button_mapping.hold.entry"));

  // The held arrows are glyphs.
  const std::vector<std::pair<ButtonAction, std::string>> arrows{
      {ButtonAction::arrowUp, "\u2191"},
      {ButtonAction::arrowDown, "\u2193"},
      {ButtonAction::arrowLeft, "\u2190"},
      {ButtonAction::arrowRight, "\u2192"}};
  for (const auto& [action, glyph] : arrows) {
    settings->profiles().setBaseBinding(configured(action), B::menu, T::singleClick,
                                        profileUuid(1));
    EXPECT_EQ(edit.mappingHoldActionSummary(B::menu, T::singleClick), glyph);
  }
}

TEST_F(SettingsMappingEditorTest, TheEditorOpensOnTheChipOfTheConfiguredAction) {
  auto& edit = editor();
  struct Case {
    ButtonAction action;
    bool macroVisible;
    MappingActionFilter filter;
  };
  const std::vector<Case> cases{
      {ButtonAction::disabled, false, MappingActionFilter::all},
      {ButtonAction::arrowDown, false, MappingActionFilter::basicKeys},
      {ButtonAction::openCommonPhrases, false, MappingActionFilter::all},
      {ButtonAction::combinationAction, false, MappingActionFilter::all},
      {ButtonAction::combinationAction, true, MappingActionFilter::combinations},
      {ButtonAction::focusInput, false, MappingActionFilter::custom},
  };
  for (const Case& c : cases) {
    macroFeature.isFeatureVisible = c.macroVisible;
    settings->profiles().setBaseBinding(configured(c.action), B::menu, T::doubleClick,
                                        profileUuid(1));
    EXPECT_EQ(edit.mappingFilterForConfiguredAction(B::menu, T::doubleClick), c.filter)
        << lumaro::toRaw(c.action) << " macro visible " << c.macroVisible;
  }
}

TEST_F(SettingsMappingEditorTest, TheVoiceSettingsEntryShowsThenHidesAndAsksToScrollOnce) {
  page().mappingEditingTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  page().mappingHoldEditingButton = B::left;
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);

  editor().presentMappingVoiceSettings();
  EXPECT_TRUE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().mappingVoiceSettingsRequest.get(), 1);
  EXPECT_EQ(page().mappingEditingTarget.get(), std::nullopt);
  EXPECT_EQ(page().mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_EQ(view->applications().applicationShortcutCaptureProfileID.get(), std::nullopt);

  editor().presentMappingVoiceSettings();
  EXPECT_FALSE(page().isMappingVoiceSettingsPresented.get());
  EXPECT_EQ(page().mappingVoiceSettingsRequest.get(), 1);
}

TEST_F(SettingsMappingEditorTest, ProfileScopedButtonsAreNamedWithTheArrowsAsOneRow) {
  EXPECT_EQ(editor().profileScopedButtonNames(), "");
  catalog.scoped = {"ok", "up", "down", "left", "right"};
  EXPECT_EQ(editor().profileScopedButtonNames(), text("button_mapping.scope.dpad") +
                                                     text("common.list.separator") +
                                                     displayName(B::ok, texts));
}

// ---- Binding writes and the hold mode ----

TEST_F(SettingsMappingEditorTest, ANewSingleClickActionClearsARepeatAndLogsTheFiveLines) {
  storeMode(B::left, "repeatSingle");
  editor().saveMappingBinding(configured(ButtonAction::escape), B::left, T::singleClick);

  const auto lines = configurationLines();
  ASSERT_EQ(lines.size(), 5u);
  const std::string id = idOf(lines[0]);
  const std::string hold = idOf(lines[1]);
  EXPECT_NE(id, hold);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "BUTTON CONFIGURATION operation_id=" + id +
                           " scope=base button=left trigger=singleClick action=write"
                           " phase=requested result=requested",
                       "BUTTON CONFIGURATION operation_id=" + hold + " parent_operation_id=" + id +
                           " scope=base button=left trigger=none action=hold mode=once"
                           " phase=requested result=requested",
                       "BUTTON CONFIGURATION operation_id=" + hold +
                           " scope=base button=left action=hold mode=once phase=completed"
                           " result=saved reason=storage_confirmed",
                       "BUTTON CONFIGURATION operation_id=" + id +
                           " action=hold_reconcile trigger=singleClick previous=repeatSingle"
                           " phase=completed result=saved",
                       "BUTTON CONFIGURATION operation_id=" + id +
                           " action=write phase=completed result=saved reason=storage_confirmed",
                   }));
  expectButtonConfigurationLinesFit(lines, 5);
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::saved);
  EXPECT_TRUE(page().mappingActionSave->holdClearedByActionChange);
  EXPECT_FALSE(page().mappingActionSave->holdClearFailedByActionChange);
  EXPECT_EQ(editor().mappingHoldMode(B::left), Mode::once);
}

TEST_F(SettingsMappingEditorTest, ARepeatableBindingGetsTheDefaultHoldModeUnlessOneIsStored) {
  // Up without a stored mode, its long press free: the new arrow can repeat on hold.
  editor().saveMappingBinding(configured(ButtonAction::arrowDown), B::up, T::singleClick);
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("up"), "repeatSingle");
  const auto lines = configurationLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find("parent_operation_id=" + idOf(lines[0]) + " "), std::string::npos);
  EXPECT_NE(lines[1].find("mode=repeatSingle"), std::string::npos);
  expectButtonConfigurationLinesFit(lines, 4);

  // An explicit once survives the same change.
  storeMode(B::down, "once");
  editor().saveMappingBinding(configured(ButtonAction::arrowUp), B::down, T::singleClick);
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("down"), "once");
  EXPECT_EQ(configurationLines().size(), 6u);
}

TEST_F(SettingsMappingEditorTest, ADoubleClickOrAnUnchangedActionLeavesTheHoldAlone) {
  storeMode(B::left, "repeatSingle");
  editor().saveMappingBinding(configured(ButtonAction::escape), B::left, T::doubleClick);
  editor().saveMappingBinding(configured(ButtonAction::arrowLeft), B::left, T::singleClick);
  const auto lines = configurationLines();
  EXPECT_EQ(lines.size(), 4u);  // two writes, no hold write
  expectButtonConfigurationLinesFit(lines, 4);
  EXPECT_EQ(editor().mappingHoldMode(B::left), Mode::repeatSingle);
}

TEST_F(SettingsMappingEditorTest, TheReadBackDecidesTheOutcome) {
  StatusLine line(*view, queue, B::menu, T::singleClick, false);
  // One-shot actions, which no hold mode repeats: no hold write joins these.
  const ConfiguredButtonAction copy = configured(ButtonAction::commandCopy);

  // The write reads back no entry of the remote, but the reload finds the action in effect.
  keepBindings({{std::nullopt, B::menu, T::singleClick, copy}});
  editor().saveMappingBinding(copy, B::menu, T::singleClick);
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::saved);
  EXPECT_EQ(line.text(), "button_mapping.save.success");

  // Storage holds another action: failed, with a retry of the requested one.
  keepBindings({{profileUuid(1), B::menu, T::singleClick, configured(ButtonAction::commandPaste)}});
  editor().saveMappingBinding(copy, B::menu, T::singleClick);
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::failed);
  EXPECT_EQ(line.layout(),
            shows("button_mapping.save.failed", MappingSaveStatusTone::failure, true, true));
  // Storage works again: the retry writes the request once more.
  domain.faults.heal(kBindingsKey);
  editor().retryMappingSave(line.status());
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::saved);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::menu, T::singleClick), copy);

  // An absent action is not written; a readable reload never matches it.
  editor().saveMappingBinding(std::nullopt, B::menu, T::singleClick);
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::failed);
  EXPECT_EQ(page().mappingActionSave->retry,
            std::optional<ButtonMappingSaveState::Retry>(ButtonMappingSaveState::RetryAction{}));

  // Storage that does not decode: undetermined, in red, without a retry, and never cleared.
  domain.faults.storeUndecodable(std::string(kBindingsKey));
  editor().saveMappingBinding(copy, B::menu, T::doubleClick);
  StatusLine doubleClick(*view, queue, B::menu, T::doubleClick, false);
  EXPECT_EQ(doubleClick.layout(),
            shows("button_mapping.save.unknown", MappingSaveStatusTone::failure, true));
  queue.advance(lumaro::fromSeconds(10));
  EXPECT_EQ(doubleClick.text(), "button_mapping.save.unknown");
  // The single click's line shows no other trigger's write.
  EXPECT_EQ(line.text(), "button_mapping.save.automatic");

  const auto lines = configurationLines();
  EXPECT_EQ(lines.size(), 10u);
  expectButtonConfigurationLinesFit(lines, lines.size());
}

// Without an entry of the unified list the action in effect is the button's tables': a write
// that storage kept in neither is no save, whatever the tables in memory say.
TEST_F(SettingsMappingEditorTest, AWriteThatNeitherTheListNorTheTablesKeptFails) {
  settings->profiles().setBaseBinding(configured(ButtonAction::commandCopy), B::ok, T::singleClick,
                                      profileUuid(1));
  const ConfiguredButtonAction escape = configured(ButtonAction::escape);
  const std::vector<std::string> everyBindingKey{
      "unifiedBaseBindings",         "buttonBindings",
      "secondaryButtonBindings",     "buttonShortcuts",
      "buttonApplicationProfileIDs", "remoteDeviceProfiles"};
  const struct {
    std::vector<std::string> dropped;
    B button;
    T trigger;
    Outcome outcome;
  } cases[] = {
      {everyBindingKey, B::menu, T::doubleClick, Outcome::failed},
      {{"unifiedBaseBindings", "buttonBindings"}, B::menu, T::singleClick, Outcome::failed},
      {{"unifiedBaseBindings", "secondaryButtonBindings"}, B::home, T::longPress, Outcome::failed},
      // The tables kept it: the action in effect, now and at the next launch, is the request.
      {{"unifiedBaseBindings"}, B::home, T::doubleClick, Outcome::saved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.button)) + " " +
                 std::string(lumaro::toRaw(c.trigger)));
    const ConfiguredButtonAction before =
        settings->profiles().configuredBaseAction(c.button, c.trigger);
    ASSERT_NE(before, escape);
    for (const auto& key : c.dropped) {
      domain.faults.dropWrites(key);
    }
    StatusLine line(*view, queue, c.button, c.trigger, false);
    editor().saveMappingBinding(escape, c.button, c.trigger);
    const auto lines = configurationLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().ends_with(
        std::string(" action=write phase=completed result=") +
        std::string(ButtonMappingWriteRecovery::name(c.outcome)) +
        " reason=" + std::string(ButtonMappingWriteRecovery::reason(c.outcome))))
        << lines.back();
    EXPECT_EQ(page().mappingActionSave->outcome, c.outcome);
    for (const auto& key : c.dropped) {
      domain.faults.heal(key);
    }
    if (c.outcome == Outcome::saved) {
      EXPECT_EQ(settings->profiles().configuredBaseAction(c.button, c.trigger), escape);
      continue;
    }
    // The page shows what storage holds, and the failure offers the request again.
    EXPECT_EQ(settings->profiles().configuredBaseAction(c.button, c.trigger), before);
    EXPECT_EQ(line.layout(),
              shows("button_mapping.save.failed", MappingSaveStatusTone::failure, true, true));
    editor().retryMappingSave(line.status());
    EXPECT_EQ(page().mappingActionSave->outcome, Outcome::saved);
    EXPECT_EQ(settings->profiles().configuredBaseAction(c.button, c.trigger), escape);
  }
  expectButtonConfigurationLinesFit(configurationLines(), configurationLines().size());
}

TEST_F(SettingsMappingEditorTest, NothingIsWrittenWhileAMappingProfileIsEdited) {
  page().editingMappingProfileID = profileUuid(30);
  StatusLine line(*view, queue, B::ok, T::singleClick, false);
  const auto before = settings->profiles().configuredBaseAction(B::ok, T::singleClick);
  editor().saveMappingBinding(configured(ButtonAction::escape), B::ok, T::singleClick);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::singleClick), before);
  EXPECT_TRUE(configurationLines().empty());
  EXPECT_EQ(line.layout(),
            shows("button_mapping.save.unsupported", MappingSaveStatusTone::plain, false));
  // The profile form of a disabled binding.
  settings->profiles().setBaseBinding(ConfiguredButtonAction::disabled(), B::ok, T::longPress,
                                      profileUuid(1));
  EXPECT_EQ(editor().mappingActionSummary(B::ok, T::longPress, std::nullopt),
            text("button_mapping.action.profile_disabled"));
  EXPECT_EQ(editor().setMappingHoldMode(Mode::repeatSingle, B::up, std::nullopt), Outcome::failed);
  EXPECT_TRUE(configurationLines().empty());
}

// ---- Hold-mode writes and their resets ----

TEST_F(SettingsMappingEditorTest, HoldDownModesAreRefusedOffLeftAndRight) {
  const auto before = page().mappingHoldSave.get();
  EXPECT_EQ(editor().setMappingHoldMode(Mode::singleHold, B::ok, std::nullopt), Outcome::failed);
  EXPECT_TRUE(configurationLines().empty());
  EXPECT_EQ(page().mappingHoldSave.get(), before);

  EXPECT_EQ(editor().setMappingHoldMode(Mode::singleHold, B::left, std::nullopt), Outcome::saved);
  EXPECT_EQ(editor().setMappingHoldMode(Mode::longHold, B::right, std::nullopt), Outcome::saved);
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("left"), "singleHold");
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("right"), "longHold");
  const auto lines = configurationLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(" parent_operation_id=none "), std::string::npos);
  expectButtonConfigurationLinesFit(lines, 4);
  EXPECT_EQ(page().mappingHoldSave->holdMode, Mode::longHold);
  EXPECT_EQ(page().mappingHoldSave->target,
            (ButtonMappingSaveTarget{std::nullopt, profileUuid(1), B::right, std::nullopt}));
}

TEST_F(SettingsMappingEditorTest, AFailedHoldWriteKeepsItsRetryOnlyWhileNothingChanged) {
  // The stored modes stay without ok's new mode: failed, with a retry.
  auto failHold = [&] {
    keepModes({});
    EXPECT_EQ(editor().setMappingHoldMode(Mode::repeatSingle, B::ok, std::nullopt),
              Outcome::failed);
    domain.faults.heal(kInteractionKey);
    ASSERT_TRUE(page().mappingHoldSave->retry.has_value());
  };
  StatusLine line(*view, queue, B::ok, std::nullopt, true);

  // Nothing changed: the invalidation keeps the record; so does the same edited button.
  failHold();
  EXPECT_EQ(line.text(), "button_mapping.save.hold_failed");
  EXPECT_TRUE(line.layout().retryShown);
  const auto failed = page().mappingHoldSave.get();
  editor().invalidateChangedMappingHoldRetry();
  page().mappingHoldEditingButton = B::ok;
  editor().clearMappingHoldFeedbackForChangedButton();
  EXPECT_EQ(page().mappingHoldSave.get(), failed);

  // Another edited button: reset.
  page().mappingHoldEditingButton = B::up;
  editor().clearMappingHoldFeedbackForChangedButton();
  EXPECT_EQ(line.text(), "button_mapping.save.automatic");

  // A double-click change since the failure: a retry click from before writes nothing.
  failHold();
  const MappingSaveStatus before = line.status();
  settings->profiles().setBaseBinding(configured(ButtonAction::escape), B::ok, T::doubleClick,
                                      profileUuid(1));
  auto count = configurationLines().size();
  editor().retryMappingSave(before);
  EXPECT_EQ(configurationLines().size(), count);
  EXPECT_EQ(page().mappingHoldSave->retry, std::nullopt);

  // Another remote since the failure: the same.
  failHold();
  const MappingSaveStatus beforeSwitch = line.status();
  settings->profiles().selectRemoteProfile(profileUuid(2));
  count = configurationLines().size();
  editor().retryMappingSave(beforeSwitch);
  EXPECT_EQ(configurationLines().size(), count);
  EXPECT_EQ(page().mappingHoldSave->retry, std::nullopt);

  // Nothing changed: the retry writes the mode again.
  failHold();
  editor().retryMappingSave(line.status());
  EXPECT_EQ(page().mappingHoldSave->outcome, Outcome::saved);
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("ok"), "repeatSingle");
  expectButtonConfigurationLinesFit(configurationLines(), configurationLines().size());
}

TEST_F(SettingsMappingEditorTest, TheRestoreLinkRepeatsAFailedHoldReset) {
  StatusLine line(*view, queue, B::left, T::singleClick, false);
  storeMode(B::left, "repeatSingle");
  keepModes({{"left", "repeatSingle"}});
  editor().saveMappingBinding(configured(ButtonAction::escape), B::left, T::singleClick);
  EXPECT_EQ(line.layout(), shows("button_mapping.hold.clear_failed_by_action",
                                 MappingSaveStatusTone::failure, false, false, true));

  domain.faults.heal(kInteractionKey);
  editor().restoreMappingHold(line.status());
  EXPECT_EQ(editor().mappingHoldMode(B::left), Mode::once);
  EXPECT_EQ(line.layout(),
            shows("button_mapping.hold.cleared_by_action", MappingSaveStatusTone::success, false));
  queue.advance(lumaro::fromMilliseconds(2399));
  EXPECT_EQ(line.text(), "button_mapping.hold.cleared_by_action");
  queue.advance(lumaro::fromMilliseconds(1));
  EXPECT_EQ(line.text(), "button_mapping.save.automatic");
  // The restore's own hold write names no parent.
  const auto lines = configurationLines();
  EXPECT_NE(lines[lines.size() - 2].find("parent_operation_id=none"), std::string::npos);
  expectButtonConfigurationLinesFit(lines, lines.size());
}

// ---- The success timer ----

TEST_F(SettingsMappingEditorTest, ASuccessShowsForTwoPointFourSecondsFromItsLastSave) {
  StatusLine line(*view, queue, B::menu, T::singleClick, false);
  StatusLine longPress(*view, queue, B::menu, T::longPress, false);
  editor().saveMappingBinding(configured(ButtonAction::commandCopy), B::menu, T::singleClick);
  EXPECT_EQ(line.layout(),
            shows("button_mapping.save.success", MappingSaveStatusTone::success, true));
  EXPECT_EQ(longPress.text(), "button_mapping.save.automatic");
  queue.advance(lumaro::fromMilliseconds(2400));
  EXPECT_EQ(line.text(), "button_mapping.save.automatic");

  // A second save 1.0 s after the first is shown until 3.4 s.
  editor().saveMappingBinding(configured(ButtonAction::commandPaste), B::menu, T::singleClick);
  queue.advance(lumaro::fromMilliseconds(1000));
  editor().saveMappingBinding(configured(ButtonAction::commandCopy), B::menu, T::singleClick);
  queue.advance(lumaro::fromMilliseconds(2399));
  EXPECT_EQ(line.text(), "button_mapping.save.success");
  queue.advance(lumaro::fromMilliseconds(1));
  EXPECT_EQ(line.text(), "button_mapping.save.automatic");
}

TEST_F(SettingsMappingEditorTest, TheTimerEndsWithItsLine) {
  auto line = std::make_unique<StatusLine>(*view, queue, B::menu, T::singleClick, false);
  editor().saveMappingBinding(configured(ButtonAction::commandCopy), B::menu, T::singleClick);
  line.reset();
  queue.advance(lumaro::fromSeconds(3));
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::saved);
}

}  // namespace
}  // namespace kestrune::test
