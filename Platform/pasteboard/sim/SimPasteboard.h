#pragma once

// A pasteboard in memory for tests and machines without a display: it holds the last text put
// on it, counts every change, and can be told to refuse text. Main queue only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/pasteboard/Pasteboard.h"

namespace lumaro::platform {

class SimPasteboard final : public Pasteboard {
 public:
  void clear() override;
  bool putPlainText(std::string_view text) override;
  std::optional<std::string> plainText() const override { return text_; }

  // While set, every put is refused and leaves the pasteboard as it is (a clear still empties
  // it, as another program's ownership of the clipboard would not stop that).
  void refusePuts(bool refuse) { refusePuts_ = refuse; }
  // How many times the pasteboard was cleared or took text.
  std::int64_t changeCount() const { return changeCount_; }
  // How many puts were refused.
  std::int64_t refusedPuts() const { return refusedPuts_; }

 private:
  std::optional<std::string> text_;
  bool refusePuts_ = false;
  std::int64_t changeCount_ = 0;
  std::int64_t refusedPuts_ = 0;
};

}  // namespace lumaro::platform
