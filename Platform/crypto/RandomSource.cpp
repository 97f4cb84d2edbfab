#include "Platform/crypto/RandomSource.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace lumaro::platform {

void SystemRandomSource::fill(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
      std::fputs("lumaro: the system random generator failed\n", stderr);
      std::abort();
    }
    out = out.subspan(chunk);
  }
}

Bytes randomBytes(RandomSource& source, std::size_t count) {
  Bytes bytes(count);
  source.fill(bytes);
  return bytes;
}

Uuid randomUuid(RandomSource& source) {
  Uuid::Bytes bytes{};
  source.fill(bytes);
  return Uuid::fromRandomBytes(bytes);
}

}  // namespace lumaro::platform
