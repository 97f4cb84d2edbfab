#include "Kestrune/keyboard/StandardKeyboardKey.h"

namespace kestrune {

namespace {

using Key = StandardKeyboardKey;

}  // namespace

const Key::Rows& StandardKeyboardKey::mainRows() {
  static const Rows rows{
      {{"escape", 53, "Esc", 1.35},
       {"f1", 122, "F1"},
       {"f2", 120, "F2"},
       {"f3", 99, "F3"},
       {"f4", 118, "F4"},
       {"f5", 96, "F5"},
       {"f6", 97, "F6"},
       {"f7", 98, "F7"},
       {"f8", 100, "F8"},
       {"f9", 101, "F9"},
       {"f10", 109, "F10"},
       {"f11", 103, "F11"},
       {"f12", 111, "F12"}},
      {{"grave", 50, "`"},
       {"1", 18, "1"},
       {"2", 19, "2"},
       {"3", 20, "3"},
       {"4", 21, "4"},
       {"5", 23, "5"},
       {"6", 22, "6"},
       {"7", 26, "7"},
       {"8", 28, "8"},
       {"9", 25, "9"},
       {"0", 29, "0"},
       {"minus", 27, "\u2212"},
       {"equal", 24, "="},
       {"delete_backward", 51, "⌫", 1.55}},
      {{"tab", 48, "Tab", 1.55},
       {"q", 12, "Q"},
       {"w", 13, "W"},
       {"e", 14, "E"},
       {"r", 15, "R"},
       {"t", 17, "T"},
       {"y", 16, "Y"},
       {"u", 32, "U"},
       {"i", 34, "I"},
       {"o", 31, "O"},
       {"p", 35, "P"},
       {"left_bracket", 33, "["},
       {"right_bracket", 30, "]"},
       {"backslash", 42, "\\"}},
      {{"caps_lock", 57, "Caps", 1.75},
       {"a", 0, "A"},
       {"s", 1, "S"},
       {"d", 2, "D"},
       {"f", 3, "F"},
       {"g", 5, "G"},
       {"h", 4, "H"},
       {"j", 38, "J"},
       {"k", 40, "K"},
       {"l", 37, "L"},
       {"semicolon", 41, ";"},
       {"quote", 39, "'"},
       {"return", 36, "Return", 1.75}},
      {{"z", 6, "Z"},
       {"x", 7, "X"},
       {"c", 8, "C"},
       {"v", 9, "V"},
       {"b", 11, "B"},
       {"n", 45, "N"},
       {"m", 46, "M"},
       {"comma", 43, ","},
       {"period", 47, "."},
       {"slash", 44, "/"}},
      {{"space", 49, "Space", 6.0}},
  };
  return rows;
}

const Key::Rows& StandardKeyboardKey::navigationRows() {
  static const Rows rows{
      {{"help", 114, "Help"},
       {"home", 115, "Home"},
       {"page_up", 116, "Page Up", 1.45},
       {"delete_forward", 117, "⌦"},
       {"end", 119, "End"},
       {"page_down", 121, "Page Down", 1.45}},
      {{"arrow_left", 123, "←"},
       {"arrow_down", 125, "↓"},
       {"arrow_up", 126, "↑"},
       {"arrow_right", 124, "→"}},
  };
  return rows;
}

const Key::Rows& StandardKeyboardKey::extendedFunctionRows() {
  static const Rows rows{
      {{"f13", 105, "F13"},
       {"f14", 107, "F14"},
       {"f15", 113, "F15"},
       {"f16", 106, "F16"},
       {"f17", 64, "F17"},
       {"f18", 79, "F18"},
       {"f19", 80, "F19"},
       {"f20", 90, "F20"}},
  };
  return rows;
}

const Key::Rows& StandardKeyboardKey::numberPadRows() {
  static const Rows rows{
      {{"keypad_clear", 71, "Clear"},
       {"keypad_equal", 81, "="},
       {"keypad_divide", 75, "/"},
       {"keypad_multiply", 67, "\u00D7"}},
      {{"keypad_7", 89, "7"},
       {"keypad_8", 91, "8"},
       {"keypad_9", 92, "9"},
       {"keypad_minus", 78, "\u2212"}},
      {{"keypad_4", 86, "4"},
       {"keypad_5", 87, "5"},
       {"keypad_6", 88, "6"},
       {"keypad_plus", 69, "+"}},
      {{"keypad_1", 83, "1"},
       {"keypad_2", 84, "2"},
       {"keypad_3", 85, "3"},
       {"keypad_enter", 76, "Enter"}},
      {{"keypad_0", 82, "0", 2.1}, {"keypad_decimal", 65, "."}},
  };
  return rows;
}

std::string StandardKeyboardKey::visualLabel() const {
  switch (keyCode) {
    case 36:
      return "⏎";
    case 48:
      return "⇥";
    case 49:
      return "␠";
    case 51:
      return "⌫";
    case 53:
      return "⎋";
    case 76:
      return "⌤";
    case 117:
      return "⌦";
    default:
      return keyLabel;
  }
}

CustomKeyboardShortcut StandardKeyboardKey::shortcut(ModifierFlags modifierFlags) const {
  return CustomKeyboardShortcut::withModifierFlags(keyCode, modifierFlags, keyLabel);
}

}  // namespace kestrune
