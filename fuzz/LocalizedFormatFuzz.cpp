// Fuzzes the string-table format filler over arbitrary format texts: a format it cannot read
// comes back unchanged, and one it can read is filled with arguments of the kinds it asks for.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Kestrune/localization/LocalizedFormat.h"
#include "Platform/text/Locale.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(localized_format)(const std::uint8_t* data, std::size_t size) {
  using namespace kestrune;
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  const lumaro::platform::Locale locale{"en"};
  auto placeholders = formatPlaceholders(format);
  if (!placeholders) {
    if (formatLocalized(format, {}, locale) != format ||
        formatLocalized(format, {"a", 1, 2.5}, locale) != format) {
      std::abort();  // an unreadable format is never filled
    }
    return 0;
  }
  std::vector<FormatArgument> arguments;
  for (const auto& placeholder : *placeholders) {
    while (arguments.size() < static_cast<std::size_t>(placeholder.argument)) {
      arguments.emplace_back("unused");
    }
    auto& argument = arguments[static_cast<std::size_t>(placeholder.argument - 1)];
    switch (placeholder.kind) {
      case PlaceholderKind::text:
        argument = FormatArgument("text");
        break;
      case PlaceholderKind::integer:
        argument = FormatArgument(-9'223'372'036'854'775'807LL);
        break;
      case PlaceholderKind::real:
        argument = FormatArgument(-1.0e308);
        break;
    }
  }
  (void)formatLocalized(format, arguments, locale);
  arguments.emplace_back(7);
  if (formatLocalized(format, arguments, locale) != format) {
    std::abort();  // an argument too many leaves the format unfilled
  }
  return 0;
}
