#pragma once

// What the destination wait knows of the focused element: the application it belongs to, its
// role and state, the texts that say what it is for, and which element it is; and the rule that
// decides whether dictated text may go there. The transcript capture applies the same rule to
// its own reading. Plain value; any thread (its reading: main queue only).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

struct DesktopAccessibility;

// Lower-case words that make a field no place for dictation (passwords, keys, search and
// settings fields), tested in this order as substrings of the lower-cased semantic text.
inline constexpr std::array<std::string_view, 24> kRefusedDestinationWords = {
    "password", "passcode", "secret", "api key",     "apikey",   "token",       "credit card",
    "search",   "find",     "filter", "address bar", "settings", "preferences", "command palette",
    "密码",     "口令",     "密钥",   "令牌",        "信用卡",   "搜索",        "查找",
    "筛选",     "设置",     "偏好"};

// The roles of elements that take typed text.
inline constexpr std::array<std::string_view, 3> kTextRoles = {"AXTextArea", "AXTextField",
                                                               "AXComboBox"};
inline constexpr std::string_view kSecureTextRole = "AXSecureTextField";

// The safe editable destination rule: enabled, editable and not protected; a text role, neither
// role nor subrole secure; and no refused word in the lower-cased semantic text.
bool isSafeEditableDestination(std::string_view role, std::string_view subrole, bool enabled,
                               bool editable, bool protectedContent, std::string_view semanticText);

struct VoiceInputDestinationSnapshot {
  // The application of the element's process, else the frontmost application's; none when
  // neither is known.
  std::optional<std::string> bundleIdentifier;
  std::string role;
  std::string subrole;
  bool enabled = false;
  bool editable = false;
  bool protectedContent = false;
  // Identifier, title, description, help and placeholder, each empty when absent, joined with
  // single spaces.
  std::string semanticText;
  // "<process identifier>:<element hash>"; empty when no element was read.
  std::string focusIdentity;

  bool isSafeEditableDestination() const {
    return kestrune::isSafeEditableDestination(role, subrole, enabled, editable, protectedContent,
                                               semanticText);
  }

  // Reads the focused element now. Untrusted, nothing focused, or this application in front
  // or focused: an empty snapshot, never a safe destination.
  static VoiceInputDestinationSnapshot system(const DesktopAccessibility& desktop);

  friend bool operator==(const VoiceInputDestinationSnapshot&,
                         const VoiceInputDestinationSnapshot&) = default;
};

}  // namespace kestrune
