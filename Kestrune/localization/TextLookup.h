#pragma once

// Looks a user-visible text up by its localisation key in the chosen language. The
// localisation store implements it; tests use a small table.

#include <string>
#include <string_view>

namespace kestrune {

class TextLookup {
 public:
  virtual ~TextLookup() = default;
  // The text for the key; the key itself when no table has it. Never fails.
  virtual std::string text(std::string_view key) const = 0;
};

}  // namespace kestrune
