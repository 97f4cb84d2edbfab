#include "Platform/accessibility/linux/AtspiTranslation.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/text/Utf16.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace lumaro::platform::atspi {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Walks the text scalar by scalar and answers the other count at the offset where one count
// reaches `offset`; none when no scalar boundary lies there.
std::optional<std::int64_t> convertOffset(std::string_view text, std::int64_t offset,
                                          bool fromUtf16) {
  if (offset < 0) {
    return std::nullopt;
  }
  const std::u16string units = text::utf16Units(text);
  std::int64_t scalars = 0;
  std::size_t at = 0;
  while (true) {
    const auto unitsSoFar = static_cast<std::int64_t>(at);
    const std::int64_t reached = fromUtf16 ? unitsSoFar : scalars;
    if (reached == offset) {
      return fromUtf16 ? scalars : unitsSoFar;
    }
    if (reached > offset || at >= units.size()) {
      return std::nullopt;
    }
    const bool pair = units[at] >= 0xD800 && units[at] <= 0xDBFF && at + 1 < units.size();
    at += pair ? 2 : 1;
    ++scalars;
  }
}

}  // namespace

RoleTranslation translateRole(std::uint32_t atspiRole, StateBits states) {
  switch (atspiRole) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_TERMINAL:
      // Toolkits that say neither (Qt's line edits) mean one line.
      return {.role = hasState(states, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField",
              .textField = true};
    case ATSPI_ROLE_PASSWORD_TEXT:
      return {.role = "AXTextField",
              .subrole = "AXSecureTextField",
              .protectedContent = true,
              .textField = true};
    case ATSPI_ROLE_COMBO_BOX:
      return {.role = "AXComboBox"};
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
      return {.role = "AXButton"};
    case ATSPI_ROLE_CHECK_BOX:
      return {.role = "AXCheckBox"};
    case ATSPI_ROLE_SCROLL_PANE:
      return {.role = "AXScrollArea"};
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
      return {.role = "AXWindow", .subrole = "AXStandardWindow"};
    case ATSPI_ROLE_DIALOG:
      return {.role = "AXWindow", .subrole = "AXDialog"};
    case ATSPI_ROLE_DOCUMENT_WEB:
      return {.role = "AXWebArea"};
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
      return {.role = "AXStaticText"};
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
      return {.role = "AXGroup"};
    case ATSPI_ROLE_APPLICATION:
      return {.role = "AXApplication"};
    default:
      return {.role = "AXUnknown"};
  }
}

bool countsUtf16Units(std::string_view toolkitName) {
  return equalsIgnoringCase(toolkitName, "Qt");
}

std::optional<std::int64_t> utf16Offset(std::string_view text, std::int64_t toolkitOffset,
                                        bool toolkitCountsUtf16) {
  if (toolkitCountsUtf16) {
    // Still checked against the text: a caret between two halves is no place.
    return convertOffset(text, toolkitOffset, true).has_value()
               ? std::optional<std::int64_t>(toolkitOffset)
               : std::nullopt;
  }
  return convertOffset(text, toolkitOffset, false);
}

std::optional<std::int64_t> toolkitOffset(std::string_view text, std::int64_t utf16Offset,
                                          bool toolkitCountsUtf16) {
  const auto characters = convertOffset(text, utf16Offset, true);
  if (!characters) {
    return std::nullopt;
  }
  return toolkitCountsUtf16 ? utf16Offset : *characters;
}

bool isPressAction(std::string_view actionName) {
  constexpr std::array<std::string_view, 3> kPressActions = {"press", "click", "activate"};
  return std::ranges::any_of(kPressActions, [actionName](std::string_view press) {
    return equalsIgnoringCase(actionName, press);
  });
}

std::int32_t errorCodeOfMessageError(std::string_view dbusErrorName) {
  constexpr std::array<std::string_view, 2> kNoAnswer = {"org.freedesktop.DBus.Error.NoReply",
                                                         "org.freedesktop.DBus.Error.Timeout"};
  constexpr std::array<std::string_view, 6> kGone = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownObject",  "org.freedesktop.DBus.Error.UnknownMethod",
      "org.freedesktop.DBus.Error.Disconnected",   "org.freedesktop.DBus.Error.UnknownInterface"};
  if (std::ranges::find(kNoAnswer, dbusErrorName) != kNoAnswer.end()) {
    return AccessibilityError::kCannotComplete;
  }
  if (std::ranges::find(kGone, dbusErrorName) != kGone.end()) {
    return AccessibilityError::kInvalidElement;
  }
  return AccessibilityError::kFailure;
}

}  // namespace lumaro::platform::atspi
