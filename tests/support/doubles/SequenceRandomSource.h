#pragma once

// A random source for reproducible tests: the same seed gives the same bytes, from a 64-bit
// xorshift generator. Not for keys.

#include <cstdint>
#include <span>

#include "Platform/crypto/RandomSource.h"

namespace lumaro::test {

class SequenceRandomSource final : public platform::RandomSource {
 public:
  explicit SequenceRandomSource(std::uint64_t seed = 0x2545F4914F6CDD1D) : state_(seed | 1) {}

  void fill(std::span<std::uint8_t> out) override {
    for (auto& byte : out) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      byte = static_cast<std::uint8_t>(state_ >> 56);
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace lumaro::test
