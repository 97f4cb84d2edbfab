#include "Platform/pasteboard/sim/SimPasteboard.h"

namespace lumaro::platform {

void SimPasteboard::clear() {
  text_.reset();
  ++changeCount_;
}

bool SimPasteboard::putPlainText(std::string_view text) {
  if (refusePuts_) {
    ++refusedPuts_;
    return false;
  }
  text_ = std::string(text);
  ++changeCount_;
  return true;
}

}  // namespace lumaro::platform
