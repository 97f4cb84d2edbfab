#pragma once

// A user-facing text to be looked up later in the chosen language: a localisation key and its
// arguments in order. Views resolve it through the localisation store. Plain value.

#include <string>
#include <vector>

namespace kestrune {

struct LocalizedMessage {
  std::string key;
  std::vector<std::string> arguments;
  friend bool operator==(const LocalizedMessage&, const LocalizedMessage&) = default;
};

}  // namespace kestrune
