#pragma once

// Another source's bytes handed out from a block drawn ahead, so that many small draws (an
// identifier for every button press) cost one draw of the source per block instead of one
// each. For identifiers only: bytes wait in memory until they are used, which keys and nonces
// must not. Not thread-safe: one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/crypto/RandomSource.h"

namespace lumaro::platform {

class BufferedRandomSource final : public RandomSource {
 public:
  static constexpr std::size_t kBlockSize = 512;

  // The source outlives this one.
  explicit BufferedRandomSource(RandomSource& source) : source_(source) {}
  BufferedRandomSource(const BufferedRandomSource&) = delete;
  BufferedRandomSource& operator=(const BufferedRandomSource&) = delete;

  // A draw of a block or more goes to the source directly.
  void fill(std::span<std::uint8_t> out) override;

 private:
  RandomSource& source_;
  std::array<std::uint8_t, kBlockSize> block_{};
  std::size_t used_ = kBlockSize;  // bytes of the block handed out
};

}  // namespace lumaro::platform
