#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>

#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/KeyboardShortcutPreset.h"
#include "Kestrune/keyboard/StandardKeyboardKey.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using F = ModifierFlags;
using S = StandaloneKeyboardModifier;

template <class E>
class KeyboardVocabulary : public ::testing::Test {};

using KeyboardEnumerations = ::testing::Types<KeyboardShortcutModifier, S, KeyboardShortcutPreset>;
TYPED_TEST_SUITE(KeyboardVocabulary, KeyboardEnumerations);

TYPED_TEST(KeyboardVocabulary, RawValueTableIsSound) {
  lumaro::test::expectSoundRawValueTable<TypeParam>();
}

TEST(KeyboardVocabulary, StoredRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  const std::string lines = rawValueLines<KeyboardShortcutModifier>("KeyboardShortcutModifier") +
                            rawValueLines<S>("StandaloneKeyboardModifier") +
                            rawValueLines<KeyboardShortcutPreset>("KeyboardShortcutPreset");
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/keyboard/StoredRawValues.golden", lines);
}

TEST(KeyboardShortcutModifier, FlagsSymbolsAndNames) {
  const test::TestTextTable texts({{"shortcut.modifier.option", "Option"}});
  std::set<std::uint64_t> flags;
  std::set<std::string_view> symbols;
  for (auto modifier : lumaro::allCases<KeyboardShortcutModifier>()) {
    const std::string raw(lumaro::toRaw(modifier));
    SCOPED_TRACE(raw);
    const std::uint64_t bits = flag(modifier).rawValue;
    EXPECT_TRUE(std::has_single_bit(bits));
    EXPECT_TRUE(flags.insert(bits).second) << "flag shared by two modifiers";
    EXPECT_FALSE(symbol(modifier).empty());
    EXPECT_TRUE(symbols.insert(symbol(modifier)).second) << "symbol shared by two modifiers";
    EXPECT_EQ(localizationKey(modifier), "shortcut.modifier." + raw);
  }
  EXPECT_EQ(flag(KeyboardShortcutModifier::control), F::control);
  EXPECT_EQ(flag(KeyboardShortcutModifier::option), F::option);
  EXPECT_EQ(flag(KeyboardShortcutModifier::shift), F::shift);
  EXPECT_EQ(flag(KeyboardShortcutModifier::command), F::command);
  EXPECT_EQ(flag(KeyboardShortcutModifier::function), F::function);
  EXPECT_EQ(symbol(KeyboardShortcutModifier::command), "⌘");
  EXPECT_EQ(displayName(KeyboardShortcutModifier::option, texts), "Option");
  // A key the tables lack reads as the key itself.
  EXPECT_EQ(displayName(KeyboardShortcutModifier::shift, texts), "shortcut.modifier.shift");
}

TEST(StandaloneKeyboardModifier, EachKeyIsItsOwnShortcut) {
  const test::TestTextTable texts;
  std::set<std::uint16_t> keyCodes;
  std::set<std::uint64_t> deviceBits;
  std::set<std::string_view> labels;
  std::set<std::uint64_t> modifierFlags;
  for (auto modifier : lumaro::allCases<KeyboardShortcutModifier>()) {
    modifierFlags.insert(flag(modifier).rawValue);
  }
  for (S modifier : lumaro::allCases<S>()) {
    const std::string raw(lumaro::toRaw(modifier));
    SCOPED_TRACE(raw);
    EXPECT_TRUE(keyCodes.insert(keyCode(modifier)).second) << "key code shared by two keys";
    EXPECT_TRUE(modifierFlags.contains(flag(modifier).rawValue)) << "not one modifier's flag";
    if (auto bit = deviceBit(modifier)) {
      EXPECT_TRUE(std::has_single_bit(bit->rawValue));
      EXPECT_TRUE(deviceBits.insert(bit->rawValue).second) << "side bit shared by two keys";
    } else {
      EXPECT_EQ(modifier, S::function) << "only the function key has no side";
    }
    EXPECT_FALSE(keyLabel(modifier).empty());
    EXPECT_TRUE(labels.insert(keyLabel(modifier)).second) << "label shared by two keys";
    EXPECT_EQ(shortcut(modifier),
              (CustomKeyboardShortcut{keyCode(modifier), flag(modifier).rawValue,
                                      std::string(keyLabel(modifier))}));
    EXPECT_EQ(matching(shortcut(modifier)), modifier);
    EXPECT_EQ(displayName(modifier, texts), "shortcut.standalone_modifier." + raw);
  }
  // The two sides of one modifier share its flag.
  EXPECT_EQ(flag(S::leftCommand), flag(S::rightCommand));
  EXPECT_EQ(flag(S::leftOption), flag(S::rightOption));
  EXPECT_EQ(flag(S::leftControl), flag(S::rightControl));
  EXPECT_EQ(flag(S::leftShift), flag(S::rightShift));
  EXPECT_EQ(deviceBit(S::leftCommand), F::leftCommand);
  EXPECT_EQ(deviceBit(S::rightControl), F::rightControl);
  EXPECT_EQ(keyLabel(S::function), "Fn");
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
