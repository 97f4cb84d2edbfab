#pragma once

// The decisions of the binding editor of one button and trigger, without Qt: the filter chip
// row, the action groups with their cards (selected, suffix, enabled, help text), the trigger
// editor's sections, its application picker, footnote, switch and enabled flags, and the inline
// shortcut editor's mode, field, buttons and feedback line. Plain values and pure functions;
// texts are looked up through the given table on the main queue.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace kestrune {

class MappingEditorSource;
class TextLookup;

// ---- The filter chip row ----

// The row's fixed form, in points: 32 high, chips 6 apart, inset 2 at the sides and 1 above and
// below; a chip at least 28 high.
struct MappingFilterChipMetrics {
  static constexpr double rowHeight = 32;
  static constexpr double spacing = 6;
  static constexpr double horizontalInset = 2;
  static constexpr double verticalInset = 1;
  static constexpr double chipMinimumHeight = 28;
  static constexpr double fontSize = 13;
};

struct MappingFilterChip {
  MappingActionFilter filter = MappingActionFilter::all;
  std::string_view titleKey;
  bool selected = false;
  friend bool operator==(const MappingFilterChip&, const MappingFilterChip&) = default;
};

// The offered chips in order, the one equal to `selected` marked.
std::vector<MappingFilterChip> mappingFilterChips(MappingActionFilter selected,
                                                  bool macroFeatureVisible);

// ---- Action groups and cards ----

// The grid's fixed form, in points: columns at least 148 wide, 8 apart in both directions;
// cards at least 34 high, 10 inset, corner radius 8, their parts 7 apart; the focus-input card
// 148 wide; a group's rows 8 apart.
struct MappingActionGridMetrics {
  static constexpr double minimumColumnWidth = 148;
  static constexpr double spacing = 8;
  static constexpr double cardMinimumHeight = 34;
  static constexpr double cardHorizontalInset = 10;
  static constexpr double cardCornerRadius = 8;
  static constexpr double cardItemSpacing = 7;
  static constexpr double inputFocusCardWidth = 148;
  static constexpr double groupSpacing = 8;
  static constexpr double fontSize = 13;
};

// The separator between an action's name and its detail in a help text.
inline constexpr std::string_view kActionHelpSeparator = " \u00B7 ";

// A card's tooltip and accessibility label: the name alone for escape; an arrow's name with its
// direction's detail text; otherwise the name, with the detailed name when that differs.
std::string actionChoiceHelp(ButtonAction action, const TextLookup& texts);

struct MappingActionCard {
  ButtonAction action = ButtonAction::disabled;
  // The name followed directly by the suffix's text, when there is one.
  std::string title;
  std::string help;
  // "common.suffix.not_installed" or "common.suffix.experimental_disabled", else empty.
  std::string_view suffixKey;
  bool selected = false;
  bool enabled = true;
  friend bool operator==(const MappingActionCard&, const MappingActionCard&) = default;
};

// One card: selected when it is the shown action; not installed when it opens a preset
// application missing from `installed`; experiment off for the long recording while the
// experiment is; disabled for either, and for every card while the power button's single click
// is managed.
MappingActionCard mappingActionCard(ButtonAction action, ButtonAction selectedAction,
                                    const std::set<std::string>& installed, bool experimentEnabled,
                                    bool managedPowerAction, const TextLookup& texts);

struct MappingActionGroup {
  ButtonActionCategory category = ButtonActionCategory::basicKeys;
  std::string_view titleKey;
  // The basic-keys header's button to the custom shortcuts, and whether it can be pressed.
  bool hasCustomShortcutsButton = false;
  bool customShortcutsButtonEnabled = false;
  // The grid: no card for the common phrases or the focus of the text input.
  std::vector<MappingActionCard> cards;
  // The focus-input card and the link to the applications page (never disabled) after the grid,
  // when the group holds focusInput.
  bool hasInputFocusControls = false;
  bool inputFocusSelected = false;
  bool inputFocusEnabled = false;
  friend bool operator==(const MappingActionGroup&, const MappingActionGroup&) = default;
};

// The header's title of a category.
std::string_view mappingActionGroupTitleKey(ButtonActionCategory category);

// The group of one category over all offered actions, in offered order; none when the category
// has no offered action.
std::optional<MappingActionGroup> mappingActionGroup(
    ButtonActionCategory category, const std::vector<ButtonAction>& actions,
    ButtonAction selectedAction, const std::set<std::string>& installed, bool experimentEnabled,
    bool managedPowerAction, const TextLookup& texts);

// ---- The trigger editor ----

// What the editor of one binding reads.
struct MappingTriggerEditorInputs {
  ShortcutEditingTarget target;
  MappingActionFilter filter = MappingActionFilter::all;
  bool macroFeatureVisible = false;
  // The binding shown (mappingConfiguration).
  ConfiguredButtonAction configured;
  // The display holds an explicit disabled action.
  bool explicitlyDisabled = false;
  bool canWrite = true;
  bool experimentEnabled = false;
  std::optional<ShortcutEditingTarget> captureTarget;
  std::set<std::string> installed;
};

enum class MappingFootnoteTone { accent, secondary };
struct MappingFootnote {
  std::string_view key;
  MappingFootnoteTone tone = MappingFootnoteTone::accent;
  friend bool operator==(const MappingFootnote&, const MappingFootnote&) = default;
};

// One section of the editor: a category's action group, or the combinations' macro list.
struct MappingEditorSection {
  ButtonActionCategory category = ButtonActionCategory::basicKeys;
  // The macro list in place of a group (combinations while the macro feature is visible).
  bool macroList = false;
  std::optional<MappingActionGroup> group;
  // The inline shortcut editor after the custom shortcuts' group.
  bool shortcutEditor = false;
  friend bool operator==(const MappingEditorSection&, const MappingEditorSection&) = default;
};

struct MappingTriggerEditorLayout {
  std::string_view triggerKey;
  // The power button's single click while the continuous-recording experiment manages it.
  bool managedPowerAction = false;
  bool switchOn = false;
  bool switchEnabled = false;
  // The whole trigger editor is interactive.
  bool editorEnabled = false;
  bool shortcutEditorEnabled = false;
  // The offered actions, without disabled and combinationAction.
  std::vector<ButtonAction> offered;
  std::vector<MappingEditorSection> sections;
  // The custom application target picker after the sections.
  bool applicationPicker = false;
  std::optional<MappingFootnote> footnote;
  friend bool operator==(const MappingTriggerEditorLayout&,
                         const MappingTriggerEditorLayout&) = default;
};

bool isManagedPowerAction(const ShortcutEditingTarget& target, bool experimentEnabled);
// The first footnote that applies: the managed power note, the double-click and long-press
// effects of a bound action, the single-click help of a disabled or repeatable action.
std::optional<MappingFootnote> mappingEditorFootnote(const ShortcutEditingTarget& target,
                                                     ButtonAction action, bool managedPowerAction);

MappingTriggerEditorLayout mappingTriggerEditorLayout(const MappingTriggerEditorInputs& inputs,
                                                      const TextLookup& texts);

// The inputs of the target as the source reads them now.
MappingTriggerEditorInputs mappingTriggerEditorInputs(const MappingEditorSource& source,
                                                      const ShortcutEditingTarget& target);

// ---- The inline shortcut editor ----

enum class ShortcutFeedbackTone { green, red, orange };
struct ShortcutFeedbackLine {
  std::string_view textKey;
  std::string_view symbol;
  ShortcutFeedbackTone tone = ShortcutFeedbackTone::green;
  // The failure lines wrap instead of being cut.
  bool wraps = false;
  friend bool operator==(const ShortcutFeedbackLine&, const ShortcutFeedbackLine&) = default;
};

// The feedback line of an editor: only for feedback carrying its context identifier.
std::optional<ShortcutFeedbackLine> shortcutCaptureFeedbackLine(
    const std::optional<ShortcutCaptureFeedback>& feedback, std::string_view contextID);

struct InlineShortcutEditorLayout {
  std::string contextID;
  // Listening shows only the hint, the recording row and the capture field.
  bool listening = false;
  bool hasShortcut = false;
  std::string fieldTitle;
  std::string fieldTooltip;
  std::string_view fieldSymbol;
  std::string_view recordTitleKey;
  bool clearEnabled = false;
  std::optional<ShortcutFeedbackLine> feedback;
  // The picker's identity: it starts afresh for another button or trigger.
  std::string pickerIdentity;
  friend bool operator==(const InlineShortcutEditorLayout&,
                         const InlineShortcutEditorLayout&) = default;
};

InlineShortcutEditorLayout inlineShortcutEditorLayout(
    const ShortcutEditingTarget& target, const ConfiguredButtonAction& configured,
    const std::optional<ShortcutEditingTarget>& captureTarget,
    const std::optional<ShortcutCaptureFeedback>& feedback, const TextLookup& texts);

}  // namespace kestrune
