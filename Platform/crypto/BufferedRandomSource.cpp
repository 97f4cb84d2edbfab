#include "Platform/crypto/BufferedRandomSource.h"

#include <algorithm>

namespace lumaro::platform {

void BufferedRandomSource::fill(std::span<std::uint8_t> out) {
  if (out.size() >= kBlockSize) {
    source_.fill(out);
    return;
  }
  while (!out.empty()) {
    if (used_ == kBlockSize) {
      source_.fill(block_);
      used_ = 0;
    }
    const std::size_t count = std::min(out.size(), kBlockSize - used_);
    std::ranges::copy(std::span(block_).subspan(used_, count), out.begin());
    used_ += count;
    out = out.subspan(count);
  }
}

}  // namespace lumaro::platform
