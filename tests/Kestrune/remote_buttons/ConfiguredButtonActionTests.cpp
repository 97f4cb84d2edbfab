#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "tests/support/DecodeFailures.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using F = ModifierFlags;
using lumaro::json::DecodeErrorKind;

// The action with nothing else.
ConfiguredButtonAction only(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

const lumaro::Uuid kProfile = *lumaro::Uuid::parse("0F6B1C1E-2D3A-4B5C-8D9E-A1B2C3D4E5F6");

TEST(ConfiguredButtonAction, NormalizedForExecution) {
  const CustomKeyboardShortcut copy{8, F::command.rawValue, "C"};
  struct Case {
    const char* name;
    ConfiguredButtonAction given;
    ConfiguredButtonAction expected;
  };
  const Case cases[] = {
      {"custom shortcut without shortcut",
       {A::customShortcut, std::nullopt, kProfile, "m1"},
       ConfiguredButtonAction::disabled()},
      {"custom shortcut with shortcut",
       {A::customShortcut, copy, kProfile, "m1"},
       {A::customShortcut, copy, kProfile, "m1"}},
      {"custom application without identifier",
       {A::openCustomApplication, std::nullopt, std::nullopt, std::nullopt},
       {A::openCustomApplication, std::nullopt, std::nullopt, std::nullopt}},
      {"other data is kept", {A::escape, copy, kProfile, "m1"}, {A::escape, copy, kProfile, "m1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.given.normalizedForExecution(), c.expected);
  }
  EXPECT_EQ(ConfiguredButtonAction::disabled(),
            (ConfiguredButtonAction{A::disabled, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(ConfiguredButtonAction, HoldableKeysAndNavigation) {
  struct Case {
    const char* name;
    ConfiguredButtonAction configured;
    std::optional<HoldableKey> holdable;
    bool navigation;
  };
  auto custom = [](std::uint16_t keyCode, ModifierFlags flags) {
    return ConfiguredButtonAction{A::customShortcut,
                                  CustomKeyboardShortcut{keyCode, flags.rawValue, "K"},
                                  std::nullopt, std::nullopt};
  };
  const Case cases[] = {
      {"arrow up", only(A::arrowUp), HoldableKey{126, 0}, true},
      {"arrow down", only(A::arrowDown), HoldableKey{125, 0}, true},
      {"arrow left", only(A::arrowLeft), HoldableKey{123, 0}, true},
      {"arrow right", only(A::arrowRight), HoldableKey{124, 0}, true},
      {"delete backward", only(A::deleteBackward), std::nullopt, true},
      {"custom shortcut on key 0", custom(0, F{}), std::nullopt, false},
      {"custom right-shift arrow", custom(123, F::shift | F::rightShift),
       HoldableKey{123, (F::shift | F::rightShift).rawValue}, false},
      {"custom arrow with its own function flag", custom(124, F::function), HoldableKey{124, 0},
       true},
      {"custom delete", custom(51, F{}), std::nullopt, true},
      {"custom delete with function", custom(51, F::function), std::nullopt, false},
      {"custom shortcut without shortcut", only(A::customShortcut), std::nullopt, false},
      {"page down", only(A::pageDown), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.configured.holdableKey(), c.holdable);
    EXPECT_EQ(c.configured.isDirectionalOrDeleteBackward(), c.navigation);
  }
}

TEST(ConfiguredButtonAction, JsonRoundTripKeepsUnnormalisedFlags) {
  const std::uint64_t unnormalised = (F::command | F::leftOption | F::numericPad).rawValue;
  const ConfiguredButtonAction full{A::customShortcut, CustomKeyboardShortcut{0, unnormalised, "A"},
                                    kProfile, "macro-7"};
  auto text = lumaro::json::encodeText(full);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"action":"customShortcut","shortcut":{"keyCode":0,"modifierFlagsRawValue":)" +
                std::to_string(unnormalised) +
                R"(,"keyLabel":"A"},"applicationProfileID":"0F6B1C1E-2D3A-4B5C-8D9E-A1B2C3D4E5F6",)"
                R"("macroID":"macro-7"})");
  auto back = lumaro::json::decodeText<ConfiguredButtonAction>(*text);
  ASSERT_TRUE(back) << back.error().description();
  EXPECT_EQ(*back, full);
  EXPECT_EQ(back->shortcut->modifierFlagsRawValue, unnormalised);

  auto escape = lumaro::json::decodeText<ConfiguredButtonAction>(R"({"action":"escape"})");
  ASSERT_TRUE(escape);
  EXPECT_EQ(*escape, only(A::escape));
  EXPECT_EQ(*lumaro::json::encodeText(*escape), R"({"action":"escape"})");
}

TEST(ConfiguredButtonAction, DecodeFailures) {
  const lumaro::test::DecodeFailure cases[] = {
      {"no action", R"({"shortcut":{"keyCode":0,"modifierFlagsRawValue":0,"keyLabel":"A"}})",
       DecodeErrorKind::keyNotFound, ""},
      {"unknown action", R"({"action":"command_copy"})", DecodeErrorKind::dataCorrupted, "action"},
      {"shortcut without label",
       R"({"action":"customShortcut","shortcut":{"keyCode":0,"modifierFlagsRawValue":0}})",
       DecodeErrorKind::keyNotFound, "shortcut"},
      {"malformed profile identifier",
       R"({"action":"openCustomApplication","applicationProfileID":"x"})",
       DecodeErrorKind::dataCorrupted, "applicationProfileID"},
      {"macro identifier not a text", R"({"action":"combinationAction","macroID":3})",
       DecodeErrorKind::typeMismatch, "macroID"},
  };
  lumaro::test::expectDecodeFailures<ConfiguredButtonAction>(cases);
}

}  // namespace
}  // namespace kestrune
