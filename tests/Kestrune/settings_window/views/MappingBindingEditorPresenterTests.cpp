// The binding editor's decisions as tables: the chip row, the groups and their cards (selected,
// suffix, enabled, help), the trigger editor's sections, picker, footnote, switch and enabled
// flags read from a window over a real settings store, and the inline shortcut editor's modes
// and feedback lines.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using C = ButtonActionCategory;
using F = MappingActionFilter;
using T = ButtonTrigger;

// Every key answers with itself, so that expectations name keys.
class KeyTexts final : public TextLookup {
 public:
  std::string text(std::string_view key) const override { return std::string(key); }
};

std::vector<F> filtersOf(const std::vector<MappingFilterChip>& chips) {
  std::vector<F> filters;
  for (const auto& chip : chips) {
    filters.push_back(chip.filter);
  }
  return filters;
}

TEST(MappingBindingEditorPresenter, TheChipRowOffersCombinationsOnlyWithTheMacroFeature) {
  const auto hidden = mappingFilterChips(F::custom, false);
  EXPECT_EQ(filtersOf(hidden),
            (std::vector<F>{F::all, F::basicKeys, F::customShortcuts, F::systemAndMedia, F::custom,
                            F::applications, F::hold, F::buttonSpeed}));
  const auto shown = mappingFilterChips(F::custom, true);
  EXPECT_EQ(filtersOf(shown),
            (std::vector<F>{F::all, F::basicKeys, F::customShortcuts, F::systemAndMedia, F::custom,
                            F::combinations, F::applications, F::hold, F::buttonSpeed}));
  for (const auto& chip : shown) {
    EXPECT_EQ(chip.selected, chip.filter == F::custom);
    EXPECT_EQ(chip.titleKey, localizationKey(chip.filter));
  }
  // A selected filter that is not offered marks no chip.
  for (const auto& chip : mappingFilterChips(F::commonPhrases, true)) {
    EXPECT_FALSE(chip.selected);
  }
}

TEST(MappingBindingEditorPresenter, CardsCarryTheirSuffixAndAreDisabledForTheRightReasons) {
  const KeyTexts keys;
  const std::set<std::string> installed{"com.apple.Safari"};
  struct Case {
    A action;
    A selected;
    bool experiment;
    bool managed;
    std::string_view suffix;
    bool isSelected;
    bool enabled;
  };
  const std::vector<Case> cases{
      {A::escape, A::escape, false, false, "", true, true},
      {A::escape, A::arrowUp, false, true, "", false, false},
      {A::openSafari, A::escape, false, false, "", false, true},
      // A bound preset application that is not installed: selected, marked and disabled.
      {A::openChrome, A::openChrome, false, false, "common.suffix.not_installed", true, false},
      {A::toggleLongRecording, A::escape, false, false, "common.suffix.experimental_disabled",
       false, false},
      {A::toggleLongRecording, A::escape, true, false, "", false, true},
      {A::toggleLongRecording, A::escape, true, true, "", false, false},
  };
  for (const Case& c : cases) {
    const auto card =
        mappingActionCard(c.action, c.selected, installed, c.experiment, c.managed, keys);
    SCOPED_TRACE(lumaro::toRaw(c.action));
    EXPECT_EQ(card.suffixKey, c.suffix);
    EXPECT_EQ(card.title, localizationKey(c.action) + std::string(c.suffix));
    EXPECT_EQ(card.selected, c.isSelected);
    EXPECT_EQ(card.enabled, c.enabled);
  }
}

TEST(MappingBindingEditorPresenter, GroupsKeepTheirCategoryAndPlaceTheFocusInputControls) {
  const KeyTexts keys;
  const std::vector<A> offered{A::escape,
                               A::arrowUp,
                               A::customShortcut,
                               A::focusInput,
                               A::openCommonPhrases,
                               A::volumeUp,
                               A::openCustomApplication};
  const auto basic = mappingActionGroup(C::basicKeys, offered, A::arrowUp, {}, false, false, keys);
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->titleKey, "button_mapping.action_group.basic_keys");
  EXPECT_TRUE(basic->hasCustomShortcutsButton);
  EXPECT_TRUE(basic->customShortcutsButtonEnabled);
  ASSERT_EQ(basic->cards.size(), 2u);
  EXPECT_EQ(basic->cards[0].action, A::escape);
  EXPECT_TRUE(basic->cards[1].selected);
  EXPECT_FALSE(basic->hasInputFocusControls);

  // The custom group shows the focus-input controls instead of a card.
  const auto custom = mappingActionGroup(C::custom, offered, A::focusInput, {}, false, true, keys);
  ASSERT_TRUE(custom);
  EXPECT_TRUE(custom->cards.empty());
  EXPECT_FALSE(custom->hasCustomShortcutsButton);
  EXPECT_TRUE(custom->hasInputFocusControls);
  EXPECT_TRUE(custom->inputFocusSelected);
  EXPECT_FALSE(custom->inputFocusEnabled);

  // The common phrases group is its header alone.
  const auto phrases =
      mappingActionGroup(C::commonPhrases, offered, A::escape, {}, false, false, keys);
  ASSERT_TRUE(phrases);
  EXPECT_EQ(phrases->titleKey, "common_phrases.title");
  EXPECT_TRUE(phrases->cards.empty());
  EXPECT_FALSE(phrases->hasInputFocusControls);

  // A category without offered actions draws nothing; managed power disables the header button.
  EXPECT_FALSE(mappingActionGroup(C::combinations, offered, A::escape, {}, false, false, keys));
  EXPECT_FALSE(mappingActionGroup(C::basicKeys, offered, A::escape, {}, false, true, keys)
                   ->customShortcutsButtonEnabled);
}

TEST(MappingBindingEditorPresenter, FootnotesFollowTheFirstRuleThatApplies) {
  struct Case {
    B button;
    T trigger;
    A action;
    bool managed;
    std::optional<MappingFootnote> footnote;
  };
  using Tone = MappingFootnoteTone;
  const MappingFootnote managed{"button_mapping.continuous_recording_experiment.power_managed",
                                Tone::accent};
  const MappingFootnote doubleEffect{"button_mapping.double_click.effect", Tone::accent};
  const MappingFootnote longEffect{"button_mapping.long_press.effect", Tone::accent};
  const MappingFootnote singleHelp{"button_mapping.single_click.help", Tone::secondary};
  const std::vector<Case> cases{
      {B::power, T::singleClick, A::escape, true, managed},
      {B::ok, T::doubleClick, A::escape, false, doubleEffect},
      {B::ok, T::doubleClick, A::disabled, false, std::nullopt},
      {B::ok, T::longPress, A::volumeUp, false, longEffect},
      {B::ok, T::longPress, A::disabled, false, std::nullopt},
      {B::ok, T::singleClick, A::disabled, false, singleHelp},
      {B::ok, T::singleClick, A::arrowUp, false, singleHelp},
      // A one-shot action has no note on a single click.
      {B::ok, T::singleClick, A::focusInput, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.action));
    EXPECT_EQ(mappingEditorFootnote({c.button, c.trigger}, c.action, c.managed), c.footnote);
  }
}

TEST(MappingBindingEditorPresenter, FeedbackLinesShowOnlyUnderTheirOwnEditor) {
  using Feedback = ShortcutCaptureFeedback;
  const Feedback success{"ok-singleClick", Feedback::Succeeded{}};
  const Feedback noTap{"ok-singleClick",
                       Feedback::Failed{ShortcutCaptureStartFailure::eventTapUnavailable}};
  const Feedback noTrust{
      "ok-singleClick",
      Feedback::Failed{ShortcutCaptureStartFailure::accessibilityPermissionRequired}};
  EXPECT_EQ(shortcutCaptureFeedbackLine(success, "ok-singleClick"),
            (ShortcutFeedbackLine{"shortcut.editor.success", "checkmark.circle.fill",
                                  ShortcutFeedbackTone::green, false}));
  EXPECT_EQ(
      shortcutCaptureFeedbackLine(noTap, "ok-singleClick"),
      (ShortcutFeedbackLine{"shortcut.editor.capture_unavailable", "exclamationmark.triangle.fill",
                            ShortcutFeedbackTone::red, true}));
  EXPECT_EQ(shortcutCaptureFeedbackLine(noTrust, "ok-singleClick"),
            (ShortcutFeedbackLine{"shortcut.editor.permission_required",
                                  "lock.trianglebadge.exclamationmark",
                                  ShortcutFeedbackTone::orange, true}));
  EXPECT_EQ(shortcutCaptureFeedbackLine(success, "ok-doubleClick"), std::nullopt);
  EXPECT_EQ(shortcutCaptureFeedbackLine(std::nullopt, "ok-singleClick"), std::nullopt);
}

TEST(MappingBindingEditorPresenter, TheShortcutEditorListensOnlyForItsOwnTarget) {
  const KeyTexts keys;
  const ShortcutEditingTarget target{B::ok, T::singleClick};
  ConfiguredButtonAction bound = configured(A::customShortcut);
  bound.shortcut = CustomKeyboardShortcut{0x08, 0x100000, "C"};
  const auto editing = inlineShortcutEditorLayout(
      target, bound, ShortcutEditingTarget{B::ok, T::doubleClick}, std::nullopt, keys);
  EXPECT_FALSE(editing.listening);
  EXPECT_TRUE(editing.hasShortcut);
  EXPECT_EQ(editing.fieldSymbol, "keyboard.badge.checkmark");
  EXPECT_EQ(editing.recordTitleKey, "shortcut.action.record_again");
  EXPECT_TRUE(editing.clearEnabled);
  EXPECT_EQ(editing.fieldTitle, bound.shortcut->visualDisplayName(keys));
  EXPECT_EQ(editing.fieldTooltip, bound.shortcut->detailedDisplayName(keys));
  EXPECT_EQ(editing.pickerIdentity, "mapping-shortcut-editor-ok-singleClick");

  const auto empty = inlineShortcutEditorLayout(target, {}, target, std::nullopt, keys);
  EXPECT_TRUE(empty.listening);
  EXPECT_FALSE(empty.hasShortcut);
  EXPECT_EQ(empty.fieldTitle, "shortcut.editor.not_recorded");
  EXPECT_EQ(empty.fieldTooltip, "");
  EXPECT_EQ(empty.fieldSymbol, "keyboard");
  EXPECT_EQ(empty.recordTitleKey, "shortcut.action.record");
  EXPECT_FALSE(empty.clearEnabled);
}

// ---- Over a window ----

class MappingBindingEditorLayoutTest : public SettingsViewTest {
 protected:
  MappingBindingEditorLayoutTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
  }

  MappingTriggerEditorLayout layout(B button, T trigger, std::set<std::string> installed = {}) {
    MappingTriggerEditorInputs inputs =
        mappingTriggerEditorInputs(view->ports().mappingEditor.source, {button, trigger});
    inputs.installed = std::move(installed);
    return mappingTriggerEditorLayout(inputs, texts);
  }
  void bind(A action, B button = B::ok, T trigger = T::singleClick) {
    settings->profiles().setBaseBinding(configured(action), button, trigger, profileUuid(1));
  }
  void filter(F value) { view->mapping().mappingActionFilter = value; }

  static std::vector<C> categories(const MappingTriggerEditorLayout& layout) {
    std::vector<C> shown;
    for (const auto& section : layout.sections) {
      shown.push_back(section.category);
    }
    return shown;
  }
  static const MappingEditorSection* section(const MappingTriggerEditorLayout& layout, C category) {
    for (const auto& section : layout.sections) {
      if (section.category == category) {
        return &section;
      }
    }
    return nullptr;
  }
};

TEST_F(MappingBindingEditorLayoutTest, HelpTextsNameTheDetailOnlyWhereItAddsSomething) {
  EXPECT_EQ(actionChoiceHelp(A::escape, texts), displayName(A::escape, texts));
  EXPECT_EQ(actionChoiceHelp(A::arrowUp, texts),
            displayName(A::arrowUp, texts) + " \u00B7 " + texts.text("action.arrow_up_detail"));
  EXPECT_EQ(actionChoiceHelp(A::arrowRight, texts), displayName(A::arrowRight, texts) + " \u00B7 " +
                                                        texts.text("action.arrow_right_detail"));
  EXPECT_EQ(
      actionChoiceHelp(A::commandCopy, texts),
      displayName(A::commandCopy, texts) + " \u00B7 " + detailedDisplayName(A::commandCopy, texts));
  EXPECT_EQ(actionChoiceHelp(A::volumeUp, texts), displayName(A::volumeUp, texts));
}

TEST_F(MappingBindingEditorLayoutTest, TheSwitchReadsAnExplicitDisabledOnlyAndFollowsWriting) {
  // Nothing stored reads as an explicit disabled binding.
  EXPECT_TRUE(layout(B::youtube, T::singleClick).switchOn);
  bind(A::disabled);
  const auto disabled = layout(B::ok, T::singleClick);
  EXPECT_TRUE(disabled.switchOn);
  EXPECT_TRUE(disabled.switchEnabled);
  EXPECT_TRUE(disabled.editorEnabled);
  bind(A::escape);
  EXPECT_FALSE(layout(B::ok, T::singleClick).switchOn);

  view->mapping().editingMappingProfileID = profileUuid(5);
  const auto profileEdited = layout(B::ok, T::singleClick);
  EXPECT_FALSE(profileEdited.switchEnabled);
  EXPECT_FALSE(profileEdited.editorEnabled);
}

TEST_F(MappingBindingEditorLayoutTest, TheExperimentManagesOnlyThePowerButtonsSingleClick) {
  settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
  const auto managed = layout(B::power, T::singleClick);
  EXPECT_TRUE(managed.managedPowerAction);
  EXPECT_FALSE(managed.switchEnabled);
  EXPECT_FALSE(managed.shortcutEditorEnabled);
  EXPECT_EQ(managed.footnote->key, "button_mapping.continuous_recording_experiment.power_managed");
  for (const auto& shown : managed.sections) {
    ASSERT_TRUE(shown.group);
    for (const auto& card : shown.group->cards) {
      EXPECT_FALSE(card.enabled) << lumaro::toRaw(card.action);
    }
    EXPECT_FALSE(shown.group->customShortcutsButtonEnabled);
    EXPECT_FALSE(shown.group->inputFocusEnabled);
  }
  const auto doubleClick = layout(B::power, T::doubleClick);
  EXPECT_EQ(doubleClick.triggerKey, "trigger.double_click");
  EXPECT_FALSE(doubleClick.managedPowerAction);
  EXPECT_TRUE(doubleClick.switchEnabled);
  EXPECT_TRUE(doubleClick.shortcutEditorEnabled);
  EXPECT_TRUE(section(doubleClick, C::basicKeys)->group->customShortcutsButtonEnabled);
}

TEST_F(MappingBindingEditorLayoutTest, SectionsFollowTheFilterAndTheMacroFeature) {
  const std::vector<C> withoutCombinations{C::basicKeys, C::customShortcuts, C::systemAndMedia,
                                           C::custom,    C::commonPhrases,   C::applications};
  EXPECT_EQ(categories(layout(B::ok, T::singleClick)), withoutCombinations);
  for (F value : {F::hold, F::buttonSpeed, F::combinations}) {
    filter(value);
    EXPECT_TRUE(layout(B::ok, T::singleClick).sections.empty()) << lumaro::toRaw(value);
  }
  filter(F::systemAndMedia);
  EXPECT_EQ(categories(layout(B::ok, T::singleClick)), std::vector<C>{C::systemAndMedia});

  macroFeature.isFeatureVisible = true;
  filter(F::all);
  const auto all = layout(B::ok, T::singleClick);
  ASSERT_EQ(all.sections.size(), 7u);
  EXPECT_TRUE(section(all, C::combinations)->macroList);
  EXPECT_FALSE(section(all, C::combinations)->group);
  // The combination action is never a card.
  for (const auto& shown : all.sections) {
    for (const auto& card : shown.group ? shown.group->cards : std::vector<MappingActionCard>{}) {
      EXPECT_NE(card.action, A::combinationAction);
    }
  }
  EXPECT_EQ(std::ranges::count(all.offered, A::combinationAction), 0);
  EXPECT_EQ(std::ranges::count(all.offered, A::disabled), 0);
}

TEST_F(MappingBindingEditorLayoutTest, TheShortcutEditorShowsForItsFilterItsBindingOrItsCapture) {
  auto shows = [&] {
    return section(layout(B::ok, T::singleClick), C::customShortcuts)->shortcutEditor;
  };
  bind(A::escape);
  EXPECT_FALSE(shows());
  filter(F::customShortcuts);
  EXPECT_TRUE(shows());
  filter(F::all);
  bind(A::customShortcut);
  EXPECT_TRUE(shows());
  bind(A::escape);
  view->mapping().shortcutCaptureTarget = ShortcutEditingTarget{B::ok, T::doubleClick};
  EXPECT_FALSE(shows());
  view->mapping().shortcutCaptureTarget = ShortcutEditingTarget{B::ok, T::singleClick};
  EXPECT_TRUE(shows());
}

TEST_F(MappingBindingEditorLayoutTest, ApplicationsOfferTheCustomOneAndTheBoundPreset) {
  bind(A::openCustomApplication);
  EXPECT_TRUE(layout(B::ok, T::singleClick).applicationPicker);
  filter(F::applications);
  const auto applications = layout(B::ok, T::singleClick);
  EXPECT_TRUE(applications.applicationPicker);
  // No preset installed: the group still offers the custom application.
  ASSERT_TRUE(section(applications, C::applications));
  const auto& cards = section(applications, C::applications)->group->cards;
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].action, A::openCustomApplication);
  EXPECT_TRUE(cards[0].selected);
  filter(F::basicKeys);
  EXPECT_FALSE(layout(B::ok, T::singleClick).applicationPicker);

  // A bound preset that is not installed is offered, selected, marked and disabled.
  filter(F::applications);
  bind(A::openChrome);
  const auto chrome = section(layout(B::ok, T::singleClick), C::applications)->group->cards;
  ASSERT_EQ(chrome.size(), 2u);
  EXPECT_EQ(chrome[0].action, A::openChrome);
  EXPECT_TRUE(chrome[0].selected);
  EXPECT_FALSE(chrome[0].enabled);
  EXPECT_EQ(chrome[0].title,
            displayName(A::openChrome, texts) + texts.text("common.suffix.not_installed"));
  // Installed, it is enabled.
  EXPECT_TRUE(section(layout(B::ok, T::singleClick, {"com.google.Chrome"}), C::applications)
                  ->group->cards[0]
                  .enabled);
}

TEST_F(MappingBindingEditorLayoutTest, TheLongRecordingWithoutTheExperimentIsMarkedAndDisabled) {
  bind(A::toggleLongRecording);
  filter(F::systemAndMedia);
  const auto cards = section(layout(B::ok, T::singleClick), C::systemAndMedia)->group->cards;
  const auto card = std::ranges::find(cards, A::toggleLongRecording, &MappingActionCard::action);
  ASSERT_NE(card, cards.end());
  EXPECT_EQ(card->suffixKey, "common.suffix.experimental_disabled");
  EXPECT_TRUE(card->selected);
  EXPECT_FALSE(card->enabled);
}

}  // namespace
}  // namespace kestrune::test
