#pragma once

// A locale named by its identifier ("en", "zh-Hans", "en_GB"), with the few things the system
// asks of one, answered from ICU's locale data. A plain value; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {

struct Locale {
  std::string identifier;

  // The name of the locale `identifier` in this locale's language ("zh-Hans" in "zh-Hans" is
  // "中文（简体）"); none when the locale data have no name for it.
  std::optional<std::string> displayName(std::string_view identifier) const;
  // The decimal separator of this locale's numbers ("." in English, "," in German).
  std::string decimalSeparator() const;

  friend bool operator==(const Locale&, const Locale&) = default;
};

}  // namespace lumaro::platform
