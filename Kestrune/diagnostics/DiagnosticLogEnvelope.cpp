#include "Kestrune/diagnostics/DiagnosticLogEnvelope.h"

#include <limits>

#include "Platform/crypto/AesGcm.h"
#include "Platform/crypto/Hkdf.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/X25519.h"

namespace kestrune {

using lumaro::Bytes;
using lumaro::Expected;
using lumaro::Unexpected;
using lumaro::platform::AesGcm;
using lumaro::platform::AesGcmSealedBox;
using lumaro::platform::RandomSource;
using lumaro::platform::X25519PrivateKey;

namespace {

void appendBigEndian32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

Unexpected<DiagnosticLogEnvelope::Failure> failure(DiagnosticLogEnvelope::Failure cause) {
  return Unexpected<DiagnosticLogEnvelope::Failure>(std::move(cause));
}

}  // namespace

std::optional<DiagnosticLogEnvelope::Error> DiagnosticLogEnvelope::Failure::envelopeError() const {
  if (const auto* error = std::get_if<Error>(&cause)) {
    return *error;
  }
  return std::nullopt;
}

std::string_view DiagnosticLogEnvelope::Failure::domain() const {
  if (std::holds_alternative<Error>(cause)) {
    return "Kestrune.DiagnosticLogEnvelope.Error";
  }
  return lumaro::platform::CryptoError::domain();
}

long long DiagnosticLogEnvelope::Failure::code() const {
  if (const auto* error = std::get_if<Error>(&cause)) {
    return static_cast<long long>(*error);
  }
  return std::get<lumaro::platform::CryptoError>(cause).code();
}

lumaro::SystemError systemError(const DiagnosticLogEnvelope::Failure& failure) {
  const auto* crypto = std::get_if<lumaro::platform::CryptoError>(&failure.cause);
  return {std::string(failure.domain()), failure.code(),
          crypto ? crypto->description() : std::string()};
}

Bytes DiagnosticLogEnvelope::sessionID(RandomSource& random) {
  const auto uuid = lumaro::platform::randomUuid(random);
  return Bytes(uuid.bytes().begin(), uuid.bytes().end());
}

Expected<DiagnosticLogEnvelope::Session, DiagnosticLogEnvelope::Failure>
DiagnosticLogEnvelope::makeSession(std::span<const std::uint8_t> publicKeyData,
                                   std::span<const std::uint8_t> sessionID, RandomSource& random) {
  if (sessionID.size() != sessionIDSize) {
    return failure(Error::invalidSessionID);
  }
  if (publicKeyData.size() != std::tuple_size_v<lumaro::platform::X25519Key>) {
    return failure(Error::invalidPublicKey);
  }

  FileKey fileKey{};
  random.fill(fileKey);
  auto ephemeral = X25519PrivateKey::generate(random);
  if (!ephemeral) {
    return failure(ephemeral.error());
  }
  auto sharedSecret = ephemeral->sharedSecret(publicKeyData);
  if (!sharedSecret) {
    return failure(sharedSecret.error());
  }
  auto wrappingKey = lumaro::platform::hkdfSha256(*sharedSecret, sessionID,
                                                  lumaro::bytesOf(keyDerivationInfo), 32);
  if (!wrappingKey) {
    return failure(wrappingKey.error());
  }
  auto box = AesGcm::seal(*wrappingKey, fileKey, sessionID, random);
  if (!box) {
    return failure(box.error());
  }
  const Bytes combined = box->combined();
  if (combined.size() != wrappedKeyBoxSize) {
    return failure(Error::invalidRecord);
  }

  Session session;
  session.sessionID.assign(sessionID.begin(), sessionID.end());
  session.fileKey = fileKey;
  session.header.reserve(headerSize);
  session.header.insert(session.header.end(), magic.begin(), magic.end());
  session.header.insert(session.header.end(), sessionID.begin(), sessionID.end());
  const auto& ephemeralPublicKey = ephemeral->publicKey();
  session.header.insert(session.header.end(), ephemeralPublicKey.begin(), ephemeralPublicKey.end());
  appendBigEndian32(session.header, static_cast<std::uint32_t>(combined.size()));
  session.header.insert(session.header.end(), combined.begin(), combined.end());
  return session;
}

Bytes DiagnosticLogEnvelope::associatedData(std::span<const std::uint8_t> sessionID,
                                            std::uint64_t sequence) {
  Bytes data(sessionID.begin(), sessionID.end());
  for (int shift = 56; shift >= 0; shift -= 8) {
    data.push_back(static_cast<std::uint8_t>(sequence >> shift));
  }
  return data;
}

Expected<Bytes, DiagnosticLogEnvelope::Failure> DiagnosticLogEnvelope::sealRecord(
    const std::optional<FileKey>& fileKey, std::span<const std::uint8_t> sessionID,
    std::uint64_t sequence, std::span<const std::uint8_t> plaintext, RandomSource& random) {
  if (!fileKey) {
    return failure(Error::invalidRecord);
  }
  // The length field holds at most 2^32 - 1; checked before sealing so that an oversized
  // record costs nothing.
  constexpr std::uint64_t boxOverhead = AesGcmSealedBox::kNonceSize + AesGcmSealedBox::kTagSize;
  if (plaintext.size() > std::numeric_limits<std::uint32_t>::max() - boxOverhead) {
    return failure(Error::invalidRecord);
  }
  auto box = AesGcm::seal(*fileKey, plaintext, associatedData(sessionID, sequence), random);
  if (!box) {
    return failure(box.error());
  }
  const Bytes combined = box->combined();
  Bytes record;
  record.reserve(4 + combined.size());
  appendBigEndian32(record, static_cast<std::uint32_t>(combined.size()));
  record.insert(record.end(), combined.begin(), combined.end());
  return record;
}

}  // namespace kestrune
