#pragma once

// A random source that hands out the bytes it was given, in order, then zeros: the keys and
// nonces of a known-answer test, drawn where the code under test draws them. Not for keys.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "Foundation/Bytes.h"
#include "Platform/crypto/RandomSource.h"

namespace lumaro::test {

class ScriptedRandomSource final : public platform::RandomSource {
 public:
  explicit ScriptedRandomSource(Bytes bytes) : bytes_(std::move(bytes)) {}

  void fill(std::span<std::uint8_t> out) override {
    for (auto& byte : out) {
      byte = next_ < bytes_.size() ? bytes_[next_++] : 0;
    }
  }

  // How many of the given bytes were handed out.
  std::size_t drawn() const { return next_; }

 private:
  Bytes bytes_;
  std::size_t next_ = 0;
};

}  // namespace lumaro::test
