// The AT-SPI backend's translations, as tables: roles and states to this system's roles, offsets
// in a toolkit's count and in UTF-16 units, the press actions, and what a failed message means.

#include <gtest/gtest.h>

#include <atspi/atspi-constants.h>

#include <optional>
#include <string>

#include "Platform/accessibility/Accessibility.h"
#include "Platform/accessibility/linux/AtspiTranslation.h"

namespace lumaro::platform::atspi {
namespace {

constexpr StateBits bit(int state) {
  return StateBits{1} << state;
}

TEST(AtspiTranslationTest, rolesAndStatesGiveTheRoleSubroleAndProtection) {
  const struct {
    const char* name;
    AtspiRole role;
    StateBits states;
    std::string_view axRole;
    std::optional<std::string_view> subrole;
    bool protectedContent;
  } cases[] = {
      {"multi-line text", ATSPI_ROLE_TEXT, bit(ATSPI_STATE_MULTI_LINE), "AXTextArea", {}, false},
      {"single-line text", ATSPI_ROLE_TEXT, bit(ATSPI_STATE_SINGLE_LINE), "AXTextField", {}, false},
      {"text saying neither", ATSPI_ROLE_TEXT, 0, "AXTextField", {}, false},
      {"entry", ATSPI_ROLE_ENTRY, bit(ATSPI_STATE_SINGLE_LINE), "AXTextField", {}, false},
      {"password", ATSPI_ROLE_PASSWORD_TEXT, bit(ATSPI_STATE_SINGLE_LINE), "AXTextField",
       "AXSecureTextField", true},
      {"push button", ATSPI_ROLE_PUSH_BUTTON, 0, "AXButton", {}, false},
      {"scroll pane", ATSPI_ROLE_SCROLL_PANE, 0, "AXScrollArea", {}, false},
      {"frame", ATSPI_ROLE_FRAME, bit(ATSPI_STATE_ACTIVE), "AXWindow", "AXStandardWindow", false},
      {"dialog", ATSPI_ROLE_DIALOG, 0, "AXWindow", "AXDialog", false},
      {"web document", ATSPI_ROLE_DOCUMENT_WEB, 0, "AXWebArea", {}, false},
      {"label", ATSPI_ROLE_LABEL, 0, "AXStaticText", {}, false},
      {"application", ATSPI_ROLE_APPLICATION, 0, "AXApplication", {}, false},
      {"slider", ATSPI_ROLE_SLIDER, 0, "AXUnknown", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RoleTranslation translated = translateRole(c.role, c.states);
    EXPECT_EQ(translated.role, c.axRole);
    EXPECT_EQ(translated.subrole, c.subrole);
    EXPECT_EQ(translated.protectedContent, c.protectedContent);
  }
}

TEST(AtspiTranslationTest, offsetsConvertThroughTheTextInEitherCount) {
  // "a", an emoji (two UTF-16 units), "é" (one), "b".
  const std::string text =
      "a\xF0\x9F\x98\x80\xC3\xA9"
      "b";
  const struct {
    std::int64_t characters;
    std::optional<std::int64_t> units;
  } characterCases[] = {
      {0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, std::nullopt}, {-1, std::nullopt}};
  for (const auto& c : characterCases) {
    SCOPED_TRACE(c.characters);
    EXPECT_EQ(utf16Offset(text, c.characters, false), c.units);
    if (c.units) {
      EXPECT_EQ(toolkitOffset(text, *c.units, false), c.characters);
    }
  }
  // A toolkit that counts UTF-16 units keeps its offsets; one between the halves of a pair, or
  // past the end, is no place in either count.
  EXPECT_EQ(utf16Offset(text, 3, true), 3);
  EXPECT_EQ(toolkitOffset(text, 3, true), 3);
  for (const bool utf16 : {false, true}) {
    EXPECT_EQ(toolkitOffset(text, 2, utf16), std::nullopt);
    EXPECT_EQ(toolkitOffset(text, 6, utf16), std::nullopt);
  }
  EXPECT_EQ(utf16Offset(text, 2, true), std::nullopt);
  EXPECT_EQ(utf16Offset("", 0, false), 0);
}

TEST(AtspiTranslationTest, qtCountsUtf16UnitsAndOtherToolkitsCharacters) {
  EXPECT_TRUE(countsUtf16Units("Qt"));
  EXPECT_TRUE(countsUtf16Units("QT"));
  EXPECT_FALSE(countsUtf16Units("GTK"));
  EXPECT_FALSE(countsUtf16Units(""));
}

TEST(AtspiTranslationTest, pressClickAndActivateArePresses) {
  for (const char* name : {"press", "Press", "click", "activate", "ACTIVATE"}) {
    EXPECT_TRUE(isPressAction(name)) << name;
  }
  for (const char* name : {"SetFocus", "Increase", "", "pressed"}) {
    EXPECT_FALSE(isPressAction(name)) << name;
  }
}

TEST(AtspiTranslationTest, aFailedMessageIsAFrozenOrGonePeerOrAFailure) {
  const struct {
    const char* name;
    std::int32_t code;
  } cases[] = {
      {"org.freedesktop.DBus.Error.NoReply", AccessibilityError::kCannotComplete},
      {"org.freedesktop.DBus.Error.Timeout", AccessibilityError::kCannotComplete},
      {"org.freedesktop.DBus.Error.ServiceUnknown", AccessibilityError::kInvalidElement},
      {"org.freedesktop.DBus.Error.UnknownObject", AccessibilityError::kInvalidElement},
      {"org.freedesktop.DBus.Error.Disconnected", AccessibilityError::kInvalidElement},
      {"org.freedesktop.DBus.Error.AccessDenied", AccessibilityError::kFailure},
      {"", AccessibilityError::kFailure},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorCodeOfMessageError(c.name), c.code) << c.name;
  }
}

}  // namespace
}  // namespace lumaro::platform::atspi
