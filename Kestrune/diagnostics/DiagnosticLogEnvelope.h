#pragma once

// The byte format of an encrypted diagnostic log segment: a header that wraps a per-segment
// file key for the configured X25519 public key, then records sealed one by one with
// AES-256-GCM under that file key. The application only writes segments; the reader for the
// holder of the private key is tools/read_log_segment.py.
//
// Segment layout (integers big-endian):
//   "KTLG2\n" ‖ session identifier (16) ‖ ephemeral X25519 public key (32) ‖ W = 60 (4)
//   ‖ wrapped-key box (W)  — 118 bytes of header — then records, each M (4) ‖ box (M).
// A box is nonce (12) ‖ ciphertext ‖ tag (16). The wrapping key is HKDF-SHA256 of the X25519
// shared secret, salt = session identifier, info = "Lumaro diagnostic log v2"; the wrapped-key
// box's associated data is the session identifier, record n's is the session identifier
// followed by n as 8 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Platform/crypto/CryptoError.h"

namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

// A namespace of stateless operations; any thread.
struct DiagnosticLogEnvelope {
  DiagnosticLogEnvelope() = delete;

  static constexpr std::array<std::uint8_t, 6> magic{'K', 'T', 'L', 'G', '2', '\n'};
  static constexpr std::size_t sessionIDSize = 16;
  static constexpr std::size_t wrappedKeyBoxSize = 60;
  static constexpr std::size_t headerSize = 118;
  static constexpr std::string_view keyDerivationInfo = "Lumaro diagnostic log v2";

  using FileKey = std::array<std::uint8_t, 32>;

  // One segment's encryption state. The file key lives only in memory for the life of the
  // segment.
  struct Session {
    lumaro::Bytes sessionID;  // exactly 16 bytes
    FileKey fileKey{};
    lumaro::Bytes header;  // the first 118 bytes of the segment file

    friend bool operator==(const Session&, const Session&) = default;
  };

  enum class Error {
    invalidPublicKey,  // no key available, or bytes that are not an X25519 public key
    invalidSessionID,  // a session identifier that is not 16 bytes
    invalidRecord,     // a box that cannot be framed, or a record without a file key
  };

  // What the sealing operations fail with: the envelope's own error, or the crypto library's
  // error passed on unchanged. Carries the domain and code that log lines report.
  struct Failure {
    std::variant<Error, lumaro::platform::CryptoError> cause;

    Failure(Error error) : cause(error) {}
    Failure(lumaro::platform::CryptoError error) : cause(error) {}

    // The envelope error, when the failure is one.
    std::optional<Error> envelopeError() const;
    std::string_view domain() const;
    long long code() const;

    friend bool operator==(const Failure&, const Failure&) = default;
  };

  // A new session identifier: the 16 bytes of a new random (version 4) UUID.
  static lumaro::Bytes sessionID(lumaro::platform::RandomSource& random);

  // A new session for a segment: fresh file key, ephemeral key pair and nonce each time.
  // Checks the identifier before the key: `invalidSessionID`, then `invalidPublicKey` for key
  // bytes that are not exactly 32; key agreement and sealing errors pass on.
  static lumaro::Expected<Session, Failure> makeSession(std::span<const std::uint8_t> publicKeyData,
                                                        std::span<const std::uint8_t> sessionID,
                                                        lumaro::platform::RandomSource& random);

  // The session identifier followed by the sequence number as 8 bytes big-endian. The
  // identifier's length is not checked.
  static lumaro::Bytes associatedData(std::span<const std::uint8_t> sessionID,
                                      std::uint64_t sequence);

  // The framed bytes of record number `sequence`: the 4-byte length of the sealed box, then the
  // box. No file key, or a box too long for the length field, is `invalidRecord`.
  static lumaro::Expected<lumaro::Bytes, Failure> sealRecord(
      const std::optional<FileKey>& fileKey, std::span<const std::uint8_t> sessionID,
      std::uint64_t sequence, std::span<const std::uint8_t> plaintext,
      lumaro::platform::RandomSource& random);
};

// The failure as the log renders it: the envelope's or the crypto library's domain and code.
lumaro::SystemError systemError(const DiagnosticLogEnvelope::Failure& failure);

}  // namespace kestrune
