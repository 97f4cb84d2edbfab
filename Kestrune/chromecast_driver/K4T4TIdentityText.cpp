#include "Kestrune/chromecast_driver/K4T4TIdentityText.h"

#include "Platform/text/TextServices.h"

namespace kestrune {

std::optional<std::string> normalizedIdentityText(std::optional<std::string_view> text) {
  if (!text)
    return std::nullopt;
  namespace text_services = lumaro::platform::text;
  return text_services::lowercased(text_services::trimmingWhitespaceAndNewlines(*text));
}

}  // namespace kestrune
