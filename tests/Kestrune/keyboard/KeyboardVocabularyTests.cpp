#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/KeyboardShortcutPreset.h"
#include "Kestrune/keyboard/StandardKeyboardKey.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using F = ModifierFlags;
using S = StandaloneKeyboardModifier;

TEST(KeyboardShortcutModifier, FlagsSymbolsAndNames) {
  struct Case {
    KeyboardShortcutModifier modifier;
    std::uint64_t flag;
    const char* symbol;
    const char* key;
  };
  const Case cases[] = {
      {KeyboardShortcutModifier::control, 0x40000, "⌃", "shortcut.modifier.control"},
      {KeyboardShortcutModifier::option, 0x80000, "⌥", "shortcut.modifier.option"},
      {KeyboardShortcutModifier::shift, 0x20000, "⇧", "shortcut.modifier.shift"},
      {KeyboardShortcutModifier::command, 0x100000, "⌘", "shortcut.modifier.command"},
      {KeyboardShortcutModifier::function, 0x800000, "fn", "shortcut.modifier.function"},
  };
  ASSERT_EQ(lumaro::allCases<KeyboardShortcutModifier>().size(), std::size(cases));
  const test::TestTextTable texts({{"shortcut.modifier.option", "Option"}});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.key);
    EXPECT_EQ(lumaro::allCases<KeyboardShortcutModifier>()[i], c.modifier);
    EXPECT_EQ(flag(c.modifier).rawValue, c.flag);
    EXPECT_EQ(symbol(c.modifier), c.symbol);
    EXPECT_EQ(localizationKey(c.modifier), c.key);
  }
  EXPECT_EQ(displayName(KeyboardShortcutModifier::option, texts), "Option");
  // A key the tables lack reads as the key itself.
  EXPECT_EQ(displayName(KeyboardShortcutModifier::shift, texts), "shortcut.modifier.shift");
}

TEST(StandaloneKeyboardModifier, TableInOrder) {
  struct Case {
    S modifier;
    const char* raw;
    std::uint16_t keyCode;
    std::uint64_t flag;
    std::optional<std::uint64_t> deviceBit;
    const char* label;
  };
  const Case cases[] = {
      {S::leftCommand, "left_command", 55, 0x100000, 0x8, "Left Command"},
      {S::rightCommand, "right_command", 54, 0x100000, 0x10, "Right Command"},
      {S::leftOption, "left_option", 58, 0x80000, 0x20, "Left Option"},
      {S::rightOption, "right_option", 61, 0x80000, 0x40, "Right Option"},
      {S::leftControl, "left_control", 59, 0x40000, 0x1, "Left Control"},
      {S::rightControl, "right_control", 62, 0x40000, 0x2000, "Right Control"},
      {S::leftShift, "left_shift", 56, 0x20000, 0x2, "Left Shift"},
      {S::rightShift, "right_shift", 60, 0x20000, 0x4, "Right Shift"},
      {S::function, "function", 63, 0x800000, std::nullopt, "Fn"},
  };
  ASSERT_EQ(lumaro::allCases<S>().size(), std::size(cases));
  const test::TestTextTable texts;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(lumaro::allCases<S>()[i], c.modifier);
    EXPECT_EQ(lumaro::fromRaw<S>(c.raw), c.modifier);
    EXPECT_EQ(keyCode(c.modifier), c.keyCode);
    auto bit = deviceBit(c.modifier);
    EXPECT_EQ(bit ? std::optional(bit->rawValue) : std::nullopt, c.deviceBit);
    EXPECT_EQ(shortcut(c.modifier), (CustomKeyboardShortcut{c.keyCode, c.flag, c.label}));
    EXPECT_EQ(matching(shortcut(c.modifier)), c.modifier);
    EXPECT_EQ(displayName(c.modifier, texts), std::string("shortcut.standalone_modifier.") + c.raw);
  }
  EXPECT_EQ(lumaro::fromRaw<S>("leftCommand"), std::nullopt);
}

TEST(StandaloneKeyboardModifier, MatchingNeedsTheKeyAndExactlyItsOneFlag) {
  struct Case {
    const char* name;
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::optional<S> expected;
  };
  const Case cases[] = {
      {"left command", 55, 0x100000, S::leftCommand},
      {"right command", 54, 0x100000, S::rightCommand},
      {"function", 63, 0x800000, S::function},
      {"right control", 62, 0x40000, S::rightControl},
      {"with a second modifier", 55, 0x120000, std::nullopt},
      {"with its own side bit", 55, 0x100008, std::nullopt},
      {"without flags", 55, 0, std::nullopt},
      {"a letter key", 8, 0x100000, std::nullopt},
      {"the other side's flag", 55, 0x80000, std::nullopt},
      // Stored flags are read back in normal form: a stray bit of an unheld modifier is ignored.
      {"stray caps lock and option side bit", 58, 0x80000 | 0x10000, S::leftOption},
      {"stray command side bit", 60, 0x20000 | 0x8, S::rightShift},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matching(CustomKeyboardShortcut{c.keyCode, c.flags, "K"}), c.expected);
  }
}

TEST(StandardKeyboardKey, LayoutsHaveUniqueIdsAndTheirShapes) {
  std::set<std::string> ids;
  std::size_t keys = 0;
  for (const auto* rows :
       {&StandardKeyboardKey::mainRows(), &StandardKeyboardKey::navigationRows(),
        &StandardKeyboardKey::extendedFunctionRows(), &StandardKeyboardKey::numberPadRows()}) {
    for (const auto& row : *rows) {
      for (const auto& key : row) {
        ids.insert(key.id);
        ++keys;
      }
    }
  }
  EXPECT_EQ(ids.size(), keys);

  const auto& main = StandardKeyboardKey::mainRows();
  ASSERT_EQ(main.size(), 6u);
  std::vector<std::size_t> lengths;
  for (const auto& row : main) {
    lengths.push_back(row.size());
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{13, 14, 14, 13, 10, 1}));
  EXPECT_EQ(main[0][0], (StandardKeyboardKey{"escape", 53, "Esc", 1.35}));
  EXPECT_EQ(main[1][0].keyLabel, "`");
  EXPECT_EQ(main[1][11], (StandardKeyboardKey{"minus", 27, "\u2212", 1.0}));
  EXPECT_EQ(main[2][13], (StandardKeyboardKey{"backslash", 42, "\\", 1.0}));
  EXPECT_EQ(main[3][12], (StandardKeyboardKey{"return", 36, "Return", 1.75}));
  EXPECT_EQ(main[5][0], (StandardKeyboardKey{"space", 49, "Space", 6.0}));

  const auto& navigation = StandardKeyboardKey::navigationRows();
  ASSERT_EQ(navigation.size(), 2u);
  EXPECT_EQ(navigation[0][2], (StandardKeyboardKey{"page_up", 116, "Page Up", 1.45}));
  EXPECT_EQ(navigation[1][3], (StandardKeyboardKey{"arrow_right", 124, "→", 1.0}));
  ASSERT_EQ(StandardKeyboardKey::extendedFunctionRows().size(), 1u);
  EXPECT_EQ(StandardKeyboardKey::extendedFunctionRows()[0][4],
            (StandardKeyboardKey{"f17", 64, "F17", 1.0}));
  const auto& pad = StandardKeyboardKey::numberPadRows();
  ASSERT_EQ(pad.size(), 5u);
  EXPECT_EQ(pad[0][3], (StandardKeyboardKey{"keypad_multiply", 67, "\u00D7", 1.0}));
  EXPECT_EQ(pad[4][0], (StandardKeyboardKey{"keypad_0", 82, "0", 2.1}));
}

TEST(StandardKeyboardKey, VisualLabelsAndShortcuts) {
  const StandardKeyboardKey space{"space", 49, "Space", 6.0};
  EXPECT_EQ(space.visualLabel(), "␠");
  EXPECT_EQ(space.shortcut(F::command), (CustomKeyboardShortcut{49, 0x100000, "Space"}));
  EXPECT_EQ((StandardKeyboardKey{"delete_forward", 117, "⌦", 1}).visualLabel(), "⌦");
  EXPECT_EQ((StandardKeyboardKey{"keypad_enter", 76, "Enter", 1}).visualLabel(), "⌤");
  EXPECT_EQ((StandardKeyboardKey{"a", 0, "A", 1}).visualLabel(), "A");

  const StandardKeyboardKey up{"arrow_up", 126, "↑", 1};
  EXPECT_EQ(up.shortcut(F::function | F::shift | F::leftShift).modifierFlagsRawValue,
            (F::shift | F::leftShift).rawValue);
  const StandardKeyboardKey f5{"f5", 96, "F5", 1};
  EXPECT_EQ(f5.shortcut(F::function | F::capsLock).modifierFlagsRawValue, F::function.rawValue);
}

TEST(KeyboardShortcutPreset, RawValuesAndShortcuts) {
  EXPECT_EQ(lumaro::fromRaw<KeyboardShortcutPreset>("select_all"),
            KeyboardShortcutPreset::selectAll);
  EXPECT_EQ(lumaro::fromRaw<KeyboardShortcutPreset>("selectAll"), std::nullopt);
  ASSERT_EQ(lumaro::allCases<KeyboardShortcutPreset>().size(), 15u);
  EXPECT_EQ(lumaro::allCases<KeyboardShortcutPreset>().front(), KeyboardShortcutPreset::copy);
  EXPECT_EQ(lumaro::allCases<KeyboardShortcutPreset>().back(), KeyboardShortcutPreset::forceQuit);

  struct Case {
    KeyboardShortcutPreset preset;
    CustomKeyboardShortcut shortcut;
  };
  const Case cases[] = {
      {KeyboardShortcutPreset::redo, {6, 0x120000, "Z"}},
      {KeyboardShortcutPreset::spotlight, {49, 0x100000, "Space"}},
      {KeyboardShortcutPreset::lockScreen, {12, 0x140000, "Q"}},
      {KeyboardShortcutPreset::captureArea, {21, 0x120000, "4"}},
      {KeyboardShortcutPreset::forceQuit, {53, 0x180000, "Esc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.preset));
    EXPECT_EQ(shortcut(c.preset), c.shortcut);
  }
  for (auto preset : lumaro::allCases<KeyboardShortcutPreset>()) {
    SCOPED_TRACE(lumaro::toRaw(preset));
    const auto stored = shortcut(preset);
    EXPECT_EQ(stored.modifierFlags().rawValue, stored.modifierFlagsRawValue);
    EXPECT_FALSE(matching(stored));
  }
}

}  // namespace
}  // namespace kestrune
