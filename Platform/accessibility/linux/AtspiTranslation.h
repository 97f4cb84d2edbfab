#pragma once

// How the AT-SPI backend speaks of elements in this system's terms: the role, subrole and
// protection an element's AT-SPI role and states give it, the actions that count as a press,
// offsets within a field's text counted as its toolkit counts them or in UTF-16 units, and the
// error a failed message to an application stands for. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumaro::platform::atspi {

// An element's AT-SPI states (AtspiStateType), bit n standing for state n.
using StateBits = std::uint64_t;

constexpr bool hasState(StateBits states, int state) {
  return state >= 0 && state < 64 && ((states >> state) & 1U) != 0;
}

struct RoleTranslation {
  std::string_view role = {};  // "AXTextArea", "AXButton", ...
  std::optional<std::string_view> subrole = std::nullopt;
  // A password field: its value is never read and its content is protected.
  bool protectedContent = false;
  // A field of text that the user types into.
  bool textField = false;
};

// The element's role and subrole from its AT-SPI role (AtspiRole) and states: text by its
// MULTI_LINE state (a text area) or otherwise a text field, password text a secure text field,
// buttons, scroll panes, frames and dialogs, web documents, labels, panels and the application;
// "AXUnknown" for the others.
RoleTranslation translateRole(std::uint32_t atspiRole, StateBits states);

// Whether the toolkit counts offsets within a text in UTF-16 code units rather than in
// characters (Unicode scalars) as AT-SPI means them: Qt does.
bool countsUtf16Units(std::string_view toolkitName);

// The offset in UTF-16 units of the toolkit's offset into `text`; none when it is negative,
// past the end or (counted in UTF-16 units) between the two halves of a surrogate pair.
std::optional<std::int64_t> utf16Offset(std::string_view text, std::int64_t toolkitOffset,
                                        bool toolkitCountsUtf16);
// The toolkit's offset of a UTF-16 offset into `text`; none under the same conditions.
std::optional<std::int64_t> toolkitOffset(std::string_view text, std::int64_t utf16Offset,
                                          bool toolkitCountsUtf16);

// Whether an AT-SPI action of that name performs the element's press ("press", "click" or
// "activate", in any letter case).
bool isPressAction(std::string_view actionName);

// The accessibility error code a D-Bus error name stands for: no reply in time is
// kCannotComplete, a peer or object that is gone kInvalidElement, anything else kFailure.
std::int32_t errorCodeOfMessageError(std::string_view dbusErrorName);

}  // namespace lumaro::platform::atspi
