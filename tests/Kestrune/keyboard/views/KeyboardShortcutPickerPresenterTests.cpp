#include "Kestrune/keyboard/views/KeyboardShortcutPickerPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/text/Locale.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using PickerMode = ShortcutPickerMode;
using PickerPreset = KeyboardShortcutPreset;
using PickerStandalone = StandaloneKeyboardModifier;

const CustomKeyboardShortcut kPickerCommandShiftZ{6, 0x120000, "Z"};
// Command with its right-side bit on the C key.
const CustomKeyboardShortcut kPickerRightCommandC{8, 0x100010, "C"};

const StandardKeyboardKey& pickerKey(const StandardKeyboardKey::Rows& rows, std::string_view id) {
  for (const auto& row : rows) {
    for (const auto& key : row) {
      if (key.id == id) {
        return key;
      }
    }
  }
  throw std::out_of_range(std::string(id));
}

std::vector<std::string> pickerSelectedTitles(
    const std::vector<ShortcutChoicePresentation>& choices) {
  std::vector<std::string> titles;
  for (const auto& choice : choices) {
    if (choice.selected) {
      titles.push_back(choice.title);
    }
  }
  return titles;
}

std::vector<std::string> pickerSelectedKeys(const KeyboardShortcutPickerPresenter& picker) {
  const test::TestTextTable texts;
  std::vector<std::string> ids;
  for (const auto& section : picker.keyboardSections(texts, {"en"})) {
    for (const auto& row : section.rows) {
      for (const auto& button : row) {
        if (button.selected) {
          ids.push_back(button.key.id);
        }
      }
    }
  }
  return ids;
}

// The toggles as the flags they hold.
std::uint64_t pickerTogglesOn(const KeyboardShortcutPickerPresenter& picker) {
  const test::TestTextTable texts;
  std::uint64_t flags = 0;
  for (const auto& toggle : picker.modifierToggles(texts)) {
    flags |= toggle.on ? flag(toggle.modifier).rawValue : 0;
  }
  return flags;
}

TEST(KeyboardShortcutPickerPresenter, TogglesAndSelectionFollowTheCurrentShortcut) {
  const test::TestTextTable texts;
  const struct {
    const char* name;
    std::optional<CustomKeyboardShortcut> shortcut;
    std::uint64_t toggles;
    std::vector<std::string> presets;
    std::vector<std::string> standalone;
    std::vector<std::string> keys;
  } cases[] = {
      {"none", std::nullopt, 0, {}, {}, {}},
      {"left command", shortcut(PickerStandalone::leftCommand), 0, {}, {"⌘"}, {}},
      {"command shift Z", kPickerCommandShiftZ, 0x120000, {"⇧⌘Z"}, {}, {"z"}},
      {"right command C", kPickerRightCommandC, 0x100000, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardShortcutPickerPresenter picker(c.shortcut, true);
    picker.appear();
    EXPECT_EQ(pickerTogglesOn(picker), c.toggles);
    EXPECT_EQ(pickerSelectedTitles(picker.presetChoices(texts)), c.presets);
    EXPECT_EQ(pickerSelectedTitles(picker.standaloneChoices(texts)), c.standalone);
    EXPECT_EQ(pickerSelectedKeys(picker), c.keys);
  }

  // Of the standalone choices only Left Command's is selected, named by its own words.
  KeyboardShortcutPickerPresenter leftCommand(shortcut(PickerStandalone::leftCommand), false);
  const auto choices = leftCommand.standaloneChoices(texts);
  EXPECT_TRUE(choices[0].selected);
  EXPECT_FALSE(choices[1].selected);
  EXPECT_EQ(choices[0].detail, "shortcut.standalone_modifier.left_command");
  EXPECT_EQ(choices[0].symbol, "checkmark.circle.fill");
  EXPECT_EQ(choices[1].symbol, "circle");
}

TEST(KeyboardShortcutPickerPresenter, KeysTakeTheToggledModifiers) {
  KeyboardShortcutPickerPresenter picker(std::nullopt, true);
  picker.appear();
  const auto& main = StandardKeyboardKey::mainRows();
  picker.toggleModifier(KeyboardShortcutModifier::command);
  EXPECT_EQ(picker.chooseKey(pickerKey(main, "c")), (CustomKeyboardShortcut{8, 0x100000, "C"}));
  EXPECT_EQ(picker.selectedModifierFlags(), 0x100000u);  // the toggle stays on
  EXPECT_EQ(picker.chooseKey(pickerKey(main, "v")), (CustomKeyboardShortcut{9, 0x100000, "V"}));

  // Fn never reaches an arrow key, and stays on the function keys.
  picker.toggleModifier(KeyboardShortcutModifier::command);
  picker.toggleModifier(KeyboardShortcutModifier::function);
  EXPECT_EQ(picker.chooseKey(pickerKey(StandardKeyboardKey::navigationRows(), "arrow_up")),
            (CustomKeyboardShortcut{126, 0, "↑"}));
  EXPECT_EQ(picker.chooseKey(pickerKey(main, "f1")), (CustomKeyboardShortcut{122, 0x800000, "F1"}));

  // Toggling off and on again leaves the flags where they were; nothing is chosen.
  picker.toggleModifier(KeyboardShortcutModifier::shift);
  picker.toggleModifier(KeyboardShortcutModifier::shift);
  EXPECT_EQ(picker.selectedModifierFlags(), 0x800000u);
}

TEST(KeyboardShortcutPickerPresenter, ThePresetAndStandaloneClicksSetTheToggles) {
  KeyboardShortcutPickerPresenter picker(std::nullopt, false);
  picker.appear();
  EXPECT_EQ(picker.choosePreset(PickerPreset::forceQuit),
            (CustomKeyboardShortcut{53, 0x180000, "Esc"}));
  EXPECT_EQ(picker.selectedModifierFlags(), 0x180000u);  // before the owner passes it back
  EXPECT_EQ(picker.chooseStandaloneModifier(PickerStandalone::rightOption),
            shortcut(PickerStandalone::rightOption));
  EXPECT_EQ(picker.selectedModifierFlags(), 0u);

  // A toggle drops a side bit that the current shortcut left in the toggles.
  KeyboardShortcutPickerPresenter sided(kPickerRightCommandC, true);
  sided.appear();
  EXPECT_EQ(sided.selectedModifierFlags(), 0x100010u);
  sided.toggleModifier(KeyboardShortcutModifier::shift);
  EXPECT_EQ(sided.selectedModifierFlags(), 0x120000u);
}

TEST(KeyboardShortcutPickerPresenter, TogglesResynchroniseOnlyOnANewShortcut) {
  KeyboardShortcutPickerPresenter picker(kPickerCommandShiftZ, false);
  EXPECT_EQ(picker.mode(), PickerMode::presets);
  picker.appear();
  picker.toggleModifier(KeyboardShortcutModifier::option);
  EXPECT_EQ(picker.selectedModifierFlags(), 0x1A0000u);

  picker.setShortcut(kPickerCommandShiftZ);  // the same value again
  EXPECT_EQ(picker.selectedModifierFlags(), 0x1A0000u);
  picker.setMode(PickerMode::keyboard);  // a mode change
  EXPECT_EQ(picker.selectedModifierFlags(), 0x1A0000u);
  picker.setShortcut(CustomKeyboardShortcut{8, 0x40000, "C"});
  EXPECT_EQ(picker.selectedModifierFlags(), 0x40000u);
  picker.setShortcut(std::nullopt);
  EXPECT_EQ(picker.selectedModifierFlags(), 0u);

  // Coming on screen again resets what the toggles were switched to.
  picker.toggleModifier(KeyboardShortcutModifier::control);
  picker.appear();
  EXPECT_EQ(picker.selectedModifierFlags(), 0u);
}

TEST(KeyboardShortcutPickerPresenter, KeyButtonsShowSymbolsWidthsAndFormattedLabels) {
  const test::TestTextTable texts{{"shortcut.picker.keyboard.key_accessibility", "Key %@"},
                                  {"keyboard.modifier.command", "Command"}};
  KeyboardShortcutPickerPresenter picker(std::nullopt, true);
  const auto& main = StandardKeyboardKey::mainRows();
  const auto space = picker.keyButton(pickerKey(main, "space"), texts, {"en"});
  EXPECT_EQ(space.label, "␠");
  EXPECT_EQ(space.shortcut.keyLabel, "Space");
  EXPECT_DOUBLE_EQ(space.minimumWidth, 6.0 * 34);
  EXPECT_EQ(space.accessibilityLabel, "Key " + space.help);
  EXPECT_DOUBLE_EQ(picker.keyButton(pickerKey(main, "q"), texts, {"en"}).minimumWidth, 34);

  const auto sections = picker.keyboardSections(texts, {"en"});
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].title, "shortcut.picker.keyboard.main");
  EXPECT_EQ(sections[3].title, "shortcut.picker.keyboard.number_pad");
  EXPECT_EQ(sections[3].rows.size(), StandardKeyboardKey::numberPadRows().size());
}

TEST(KeyboardShortcutPickerPresenter, LooksFollowTheSelection) {
  using lumaro::viewkit::colorName;
  EXPECT_EQ(
      colorName(shortcutChoiceLook(true).fill),
      colorName(lumaro::viewkit::ColorSpec::system(lumaro::viewkit::SystemColor::accent, 0.13)));
  EXPECT_EQ(shortcutChoiceLook(false).outline->opacity, 0.16);
  EXPECT_FALSE(modifierToggleLook(true).outline.has_value());
  EXPECT_EQ(keyButtonLook(true).cornerRadius, 7);
  EXPECT_EQ(keyButtonLook(true).outline->opacity, 0.65);
  EXPECT_EQ(keyButtonLook(false).fill.opacity, 0.055);
  EXPECT_EQ(KeyboardShortcutPickerPresenter::modeTitle(PickerMode::keyboard, test::TestTextTable{}),
            "shortcut.picker.mode.keyboard");
}

}  // namespace
}  // namespace kestrune
