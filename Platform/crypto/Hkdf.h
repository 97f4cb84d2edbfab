#pragma once

// HKDF with SHA-256 (RFC 5869), extract and expand in one step.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Platform/crypto/CryptoError.h"

namespace lumaro::platform {

// `length` output bytes derived from the input keying material, salt and info. Lengths of 0
// or above 255 × 32 are `invalidParameter`. Any thread.
Expected<Bytes, CryptoError> hkdfSha256(std::span<const std::uint8_t> inputKeyingMaterial,
                                        std::span<const std::uint8_t> salt,
                                        std::span<const std::uint8_t> info, std::size_t length);

}  // namespace lumaro::platform
