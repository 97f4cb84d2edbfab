#pragma once

// Where keys, nonces and identifiers get their randomness. Injected so that tests can make
// sessions reproducible; production uses the system source.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Foundation/Bytes.h"
#include "Foundation/Uuid.h"

namespace lumaro::platform {

// Fills buffers with random bytes. Implementations say their threading contract.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills every byte of `out`. Never fails: a source that cannot deliver stops the process.
  virtual void fill(std::span<std::uint8_t> out) = 0;
};

// The operating system's cryptographically secure generator (through OpenSSL). Any thread.
class SystemRandomSource final : public RandomSource {
 public:
  // Ends the process when the generator fails: keys, nonces or identifiers made from anything
  // less than real randomness would be worse than no log at all.
  void fill(std::span<std::uint8_t> out) override;
};

Bytes randomBytes(RandomSource& source, std::size_t count);

// A new random (version 4) UUID.
Uuid randomUuid(RandomSource& source);

}  // namespace lumaro::platform
