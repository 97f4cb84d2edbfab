#include "Kestrune/localization/LocalizedMessage.h"

#include "Kestrune/localization/LocalizedFormat.h"
#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

std::string LocalizedMessage::resolved(const TextLookup& texts,
                                       const lumaro::platform::Locale& locale) const {
  std::string text = texts.text(key);
  if (arguments.empty()) {
    return text;
  }
  std::vector<FormatArgument> values(arguments.begin(), arguments.end());
  return formatLocalized(text, values, locale);
}

}  // namespace kestrune
