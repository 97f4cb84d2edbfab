#pragma once

// The general pasteboard (the desktop's clipboard): emptied, given plain text, and read back.
// Main queue only; the toolkit's backend serves requests of other programs for what it holds
// while the main queue's event loop turns.

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // Empties the pasteboard.
  virtual void clear() = 0;
  // Puts `text` (UTF-8) on the pasteboard as plain text, replacing what it held; false when the
  // pasteboard did not take it.
  virtual bool putPlainText(std::string_view text) = 0;
  // The plain text the pasteboard holds; none when it holds none.
  virtual std::optional<std::string> plainText() const = 0;
};

}  // namespace lumaro::platform
