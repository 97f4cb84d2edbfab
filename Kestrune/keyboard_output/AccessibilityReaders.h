#pragma once

// The readers every accessibility walk and focus road of the keyboard output shares, and the
// sensitive terms that keep password and key fields out of them. Every reader answers its empty
// value ("", none, an empty list) for every error, missing trust included. Stateless; they run
// synchronously on the caller's thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/keyboard/AccessibilityRect.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

// Matched as substrings of the lower-cased text, in this order.
inline constexpr std::array<std::string_view, 12> kSensitiveAccessibilityTerms = {
    "password",    "passcode", "secret", "api key", "apikey", "token",
    "credit card", "密码",     "口令",   "密钥",    "令牌",   "银行卡"};

using lumaro::platform::Accessibility;
using lumaro::platform::AccessibilityElement;

// The attribute when it is a string; "" otherwise.
std::string axString(const Accessibility& ax, AccessibilityElement element,
                     std::string_view attribute);
// The attribute when it is a flag; none otherwise.
std::optional<bool> axBool(const Accessibility& ax, AccessibilityElement element,
                           std::string_view attribute);
// The attribute when it is an element; none otherwise.
std::optional<AccessibilityElement> axElement(const Accessibility& ax, AccessibilityElement element,
                                              std::string_view attribute);
// The elements of the attribute when it is a list, in order; other values are skipped.
std::vector<AccessibilityElement> axElements(const Accessibility& ax, AccessibilityElement element,
                                             std::string_view attribute);
// The rectangle of "AXPosition" and "AXSize"; none unless both are there with their types.
std::optional<AccessibilityRect> axFrame(const Accessibility& ax, AccessibilityElement element);
// The focused window, the main window, then "AXWindows", each element once, at its first place.
std::vector<AccessibilityElement> applicationWindows(const Accessibility& ax,
                                                     AccessibilityElement application);
// The non-empty identifier, title, description, help and placeholder, joined by single spaces.
std::string axSemanticText(const Accessibility& ax, AccessibilityElement element);

// Whether the lower-cased text holds a sensitive term.
bool containsSensitiveAccessibilityTerms(std::string_view text);

// The last `count` user-perceived characters of the text.
std::string lastCharacters(std::string_view text, std::size_t count);

}  // namespace kestrune
