#pragma once

// The form in which the driver compares the remote's identity strings (Device Information model
// and manufacturer names, HID product and manufacturer strings): trimmed of white space and line
// breaks at both ends and lower-cased with the Unicode text services. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

std::optional<std::string> normalizedIdentityText(std::optional<std::string_view> text);

}  // namespace kestrune
