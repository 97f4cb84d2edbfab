#pragma once

// The general pasteboard over Qt's clipboard: plain text on the desktop's clipboard selection.
// While the application owns the selection, other programs read it through Qt's event loop.
// Made after the Qt application object exists; main queue (the Qt event loop's thread) only.

#include "Platform/pasteboard/Pasteboard.h"

namespace kestrune {

class QtPasteboard final : public lumaro::platform::Pasteboard {
 public:
  void clear() override;
  // Taken when the clipboard reads back the text just put on it.
  bool putPlainText(std::string_view text) override;
  std::optional<std::string> plainText() const override;
};

}  // namespace kestrune
