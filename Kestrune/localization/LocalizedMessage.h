#pragma once

// A status text formed before the language is known: a localisation key with text arguments,
// turned into text where it is shown. A plain value.

#include <string>
#include <vector>

namespace lumaro::platform {
struct Locale;
}

namespace kestrune {

class TextLookup;

struct LocalizedMessage {
  std::string key;
  std::vector<std::string> arguments;

  // The key's text; with arguments, that text filled with them as a format ("%@", "%1$@")
  // in the locale.
  std::string resolved(const TextLookup& texts, const lumaro::platform::Locale& locale) const;

  friend bool operator==(const LocalizedMessage&, const LocalizedMessage&) = default;
};

}  // namespace kestrune
