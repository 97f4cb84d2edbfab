#pragma once

// Script and form transforms of text.

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform::text {

enum class TextTransform {
  toLatin,               // "Any-Latin": every script written in Latin letters
  stripDiacritics,       // diacritics removed as `folded` removes them
  fullwidthToHalfwidth,  // "Fullwidth-Halfwidth"
};

// The transformed text, or nothing when the transform is not available. Any thread (each
// thread keeps its own transforms once it has used them).
std::optional<std::string> transformed(std::string_view text, TextTransform transform);

}  // namespace lumaro::platform::text
