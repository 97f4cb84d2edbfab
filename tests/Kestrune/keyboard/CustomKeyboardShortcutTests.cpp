#include "Kestrune/keyboard/CustomKeyboardShortcut.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using F = ModifierFlags;

std::uint64_t raw(ModifierFlags flags) {
  return flags.rawValue;
}

TEST(CustomKeyboardShortcut, NormalisingCreationKeepsModifiersAndTheirSides) {
  struct Case {
    const char* name;
    std::uint16_t keyCode;
    ModifierFlags given;
    ModifierFlags stored;
  };
  const Case cases[] = {
      {"arrow drops function and numeric pad", 126, F::function | F::numericPad | F::command,
       F::command},
      {"other keys keep function", 0, F::function | F::command, F::function | F::command},
      {"side bit of a modifier not held", 0, F::command | F::leftOption, F::command},
      {"side bits of held modifiers stay", 0,
       F::control | F::leftControl | F::rightControl | F::shift | F::rightShift | F::capsLock |
           F::help,
       F::control | F::leftControl | F::rightControl | F::shift | F::rightShift},
      {"lone function on an arrow", 123, F::function, F{}},
      {"side bit alone", 0, F::leftCommand, F{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shortcut = CustomKeyboardShortcut::withModifierFlags(c.keyCode, c.given, "X");
    EXPECT_EQ(shortcut.modifierFlagsRawValue, raw(c.stored));
    EXPECT_EQ(shortcut.modifierFlags(), c.stored);
    EXPECT_EQ(shortcut.cgEventFlags(), raw(c.stored));
    EXPECT_EQ(shortcut.keyLabel, "X");
  }
}

TEST(CustomKeyboardShortcut, MemberwiseAndDecodedValuesAreStoredUnchanged) {
  const std::uint64_t unnormalised = raw(F::command | F::leftOption | F::capsLock | F::function);
  CustomKeyboardShortcut memberwise{124, unnormalised, "→"};
  EXPECT_EQ(memberwise.modifierFlagsRawValue, unnormalised);
  EXPECT_EQ(memberwise.modifierFlags(), F::command);
  EXPECT_EQ(memberwise.cgEventFlags(), raw(F::command));
  // Equality compares what is stored, not the normal form.
  EXPECT_NE(memberwise, (CustomKeyboardShortcut{124, raw(F::command), "→"}));

  auto text = lumaro::json::encodeText(memberwise);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"keyCode":124,"modifierFlagsRawValue":)" + std::to_string(unnormalised) +
                       R"(,"keyLabel":"→"})");
  auto back = lumaro::json::decodeText<CustomKeyboardShortcut>(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, memberwise);
}

TEST(CustomKeyboardShortcut, DecodingRequiresEveryKeyAndAKeyCodeThatFits) {
  using lumaro::json::DecodeErrorKind;
  struct Case {
    const char* text;
    DecodeErrorKind kind;
  };
  const Case cases[] = {
      {R"({"modifierFlagsRawValue":0,"keyLabel":"A"})", DecodeErrorKind::keyNotFound},
      {R"({"keyCode":0,"keyLabel":"A"})", DecodeErrorKind::keyNotFound},
      {R"({"keyCode":0,"modifierFlagsRawValue":0})", DecodeErrorKind::keyNotFound},
      {R"({"keyCode":65536,"modifierFlagsRawValue":0,"keyLabel":"A"})",
       DecodeErrorKind::dataCorrupted},
      {R"({"keyCode":0,"modifierFlagsRawValue":-1,"keyLabel":"A"})",
       DecodeErrorKind::dataCorrupted},
      {R"({"keyCode":"0","modifierFlagsRawValue":0,"keyLabel":"A"})",
       DecodeErrorKind::typeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = lumaro::json::decodeText<CustomKeyboardShortcut>(c.text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, c.kind);
  }
}

TEST(CustomKeyboardShortcut, RepeatableNavigationKeys) {
  struct Case {
    std::uint16_t keyCode;
    ModifierFlags flags;
    bool repeatable;
  };
  const Case cases[] = {
      {51, F{}, true},  {51, F::function, false}, {124, F::function, true}, {124, F::shift, false},
      {126, F{}, true}, {123, F::capsLock, true}, {0, F{}, false},          {117, F{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyCode << " flags " << c.flags.rawValue);
    EXPECT_EQ(
        (CustomKeyboardShortcut{c.keyCode, c.flags.rawValue, "K"}).isRepeatableNavigationKey(),
        c.repeatable);
  }
}

TEST(CustomKeyboardShortcut, CapturedKeyLabels) {
  struct Case {
    std::uint16_t keyCode;
    const char* characters;
    const char* label;
  };
  const Case cases[] = {
      {36, "\r", "Return"},    {49, " ", "Space"},      {53, "\x1b", "Esc"}, {99, "", "F3"},
      {64, "", "F17"},         {121, "", "Page Down"},  {126, "", "↑"},      {51, "\x7f", "⌫"},
      {0, "a", "A"},           {0, "é", "É"},           {1, "ß", "SS"},      {50, "`", "`"},
      {42, "", "Key Code 42"}, {10, "", "Key Code 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyCode);
    EXPECT_EQ(CustomKeyboardShortcut::keyLabelFor(KeyEvent{c.keyCode, c.characters, F::command}),
              c.label);
  }
}

const test::TestTextTable& englishTexts() {
  static const test::TestTextTable texts({
      {"keyboard.modifier.left", "Left"},
      {"keyboard.modifier.right", "Right"},
      {"shortcut.modifier.control", "Control"},
      {"shortcut.modifier.option", "Option"},
      {"shortcut.modifier.shift", "Shift"},
      {"shortcut.modifier.command", "Command"},
      {"shortcut.modifier.function", "Function"},
      {"shortcut.standalone_modifier.right_command", "Right Command key"},
      {"shortcut.standalone_modifier.function", "Fn key"},
      {"keyboard.key.return", "Return key"},
      {"keyboard.key.delete", "Delete key"},
      {"keyboard.key.left", "Left Arrow"},
      {"keyboard.key.page_up", "PgUp"},
      {"keyboard.key_code", "keycode<%@>"},
  });
  return texts;
}

TEST(CustomKeyboardShortcut, ThreeDisplayForms) {
  struct Case {
    const char* name;
    CustomKeyboardShortcut shortcut;
    const char* compact;
    const char* symbols;
    const char* spelledOut;
  };
  const Case cases[] = {
      {"right command on A",
       {0, raw(F::command | F::rightCommand), "A"},
       "Right⌘A",
       "Right⌘A",
       "Right Command + A"},
      {"both side bits name the right side",
       {0, raw(F::command | F::leftCommand | F::rightCommand), "A"},
       "Right⌘A",
       "Right⌘A",
       "Right Command + A"},
      {"four modifiers without sides",
       {40, raw(F::control | F::option | F::shift | F::command), "K"},
       "⌃⌥⇧⌘K",
       "⌃⌥⇧⌘K",
       "Control + Option + Shift + Command + K"},
      {"function on F5", {96, raw(F::function), "F5"}, "fn F5", "fn F5", "Function + F5"},
      {"left sides on an arrow, function dropped",
       {123, raw(F::shift | F::leftShift | F::option | F::leftOption | F::function), "←"},
       "Left⌥Left⇧←",
       "Left⌥Left⇧←",
       "Left Option + Left Shift + Left Arrow"},
      {"flags read in normal form",
       {0, raw(F::command | F::leftOption | F::capsLock), "A"},
       "⌘A",
       "⌘A",
       "Command + A"},
      {"named key", {36, raw(F::command), "Return"}, "⌘Return key", "⌘⏎", "Command + Return key"},
      {"delete", {51, 0, "⌫"}, "⌫", "⌫", "Delete key"},
      {"page up", {116, 0, "Page Up"}, "PgUp", "Page Up", "PgUp"},
      {"key code label", {99, 0, "Key Code 99"}, "keycode<99>", "keycode<99>", "keycode<99>"},
      {"blank label", {99, 0, "  "}, "  ", "keycode<99>", "  "},
      {"chinese key code label", {42, 0, "键码 42"}, "keycode<42>", "keycode<42>", "keycode<42>"},
      {"chinese prefix without space", {42, 0, "键码42"}, "键码42", "keycode<42>", "键码42"},
      {"symbol label is trimmed", {0, 0, " a \n"}, " a \n", "a", " a \n"},
      {"standalone right command",
       {54, raw(F::command), "Right Command"},
       "Right Command key",
       "⌘",
       "Right Command key"},
      {"standalone function", {63, raw(F::function), "Fn"}, "Fn key", "fn", "Fn key"},
      {"modifier key with a second modifier",
       {54, raw(F::command | F::shift), "Right Command"},
       "⇧⌘Right Command",
       "⇧⌘Right Command",
       "Shift + Command + Right Command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shortcut.displayName(englishTexts()), c.compact);
    EXPECT_EQ(c.shortcut.visualDisplayName(englishTexts()), c.symbols);
    EXPECT_EQ(c.shortcut.detailedDisplayName(englishTexts()), c.spelledOut);
  }
}

}  // namespace
}  // namespace kestrune
