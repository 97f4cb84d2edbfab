// The envelope's byte format and errors, and where its public key comes from.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Kestrune/diagnostics/DiagnosticLogEnvelope.h"
#include "Kestrune/diagnostics/DiagnosticLogPublicKeyConfiguration.h"
#include "Platform/crypto/AesGcm.h"
#include "Platform/crypto/Hkdf.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/X25519.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using lumaro::platform::AesGcm;
using lumaro::platform::AesGcmSealedBox;
using lumaro::platform::X25519PrivateKey;
using Error = DiagnosticLogEnvelope::Error;
using Failure = DiagnosticLogEnvelope::Failure;

lumaro::platform::SystemRandomSource randomSource;

X25519PrivateKey newRecipient() {
  return *X25519PrivateKey::generate(randomSource);
}

Bytes bytesOfKey(const X25519PrivateKey& key) {
  return Bytes(key.publicKey().begin(), key.publicKey().end());
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Opens a header's wrapped file key with the recipient's private key, as a reader would.
std::optional<Bytes> openFileKey(const Bytes& header, const X25519PrivateKey& recipient) {
  const Bytes sessionID = slice(header, 6, 16);
  const auto secret = recipient.sharedSecret(slice(header, 22, 32));
  const auto wrappingKey = lumaro::platform::hkdfSha256(
      *secret, sessionID, lumaro::bytesOf("Lumaro diagnostic log v2"), 32);
  const auto box = AesGcmSealedBox::fromCombined(slice(header, 58, 60));
  auto fileKey = AesGcm::open(*wrappingKey, *box, sessionID);
  if (!fileKey) {
    return std::nullopt;
  }
  return *fileKey;
}

TEST(DiagnosticLogEnvelopeTests, headerWrapsTheFileKeyForTheRecipient) {
  const auto recipient = newRecipient();
  const Bytes sessionID = DiagnosticLogEnvelope::sessionID(randomSource);
  const auto session =
      DiagnosticLogEnvelope::makeSession(bytesOfKey(recipient), sessionID, randomSource);
  ASSERT_TRUE(session.has_value());

  const Bytes& header = session->header;
  ASSERT_EQ(header.size(), 118u);
  EXPECT_EQ(lumaro::stringOf(slice(header, 0, 6)), "KTLG2\n");
  EXPECT_EQ(slice(header, 6, 16), sessionID);
  EXPECT_EQ(slice(header, 54, 4), (Bytes{0, 0, 0, 60}));
  EXPECT_EQ(session->sessionID, sessionID);

  const auto fileKey = openFileKey(header, recipient);
  ASSERT_TRUE(fileKey.has_value());
  EXPECT_EQ(*fileKey, Bytes(session->fileKey.begin(), session->fileKey.end()));
  EXPECT_FALSE(openFileKey(header, newRecipient()).has_value());
}

TEST(DiagnosticLogEnvelopeTests, sessionIdentifierIsARandomVersion4Uuid) {
  const Bytes first = DiagnosticLogEnvelope::sessionID(randomSource);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first[6] >> 4, 4);
  EXPECT_EQ(first[8] & 0xC0, 0x80);
  EXPECT_NE(first, DiagnosticLogEnvelope::sessionID(randomSource));
}

TEST(DiagnosticLogEnvelopeTests, sessionsWithTheSameKeyAndIdentifierShareNoSecret) {
  const Bytes key = bytesOfKey(newRecipient());
  const Bytes sessionID = DiagnosticLogEnvelope::sessionID(randomSource);
  const auto first = DiagnosticLogEnvelope::makeSession(key, sessionID, randomSource);
  const auto second = DiagnosticLogEnvelope::makeSession(key, sessionID, randomSource);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->fileKey, second->fileKey);
  EXPECT_NE(slice(first->header, 22, 32), slice(second->header, 22, 32));  // ephemeral key
  EXPECT_NE(slice(first->header, 58, 12), slice(second->header, 58, 12));  // nonce
}

TEST(DiagnosticLogEnvelopeTests, sessionIdentifierIsCheckedBeforeTheKey) {
  const Bytes goodKey = bytesOfKey(newRecipient());
  const Bytes shortKey(31, 9);
  for (std::size_t idSize : {0u, 15u, 17u}) {
    for (const Bytes* key : {&goodKey, &shortKey}) {
      SCOPED_TRACE(testing::Message() << "identifier " << idSize << ", key " << key->size());
      const auto session = DiagnosticLogEnvelope::makeSession(*key, Bytes(idSize, 1), randomSource);
      ASSERT_FALSE(session.has_value());
      EXPECT_EQ(session.error(), Failure(Error::invalidSessionID));
    }
  }
}

TEST(DiagnosticLogEnvelopeTests, keysOfTheWrongLengthAreInvalid) {
  const Bytes sessionID = DiagnosticLogEnvelope::sessionID(randomSource);
  for (std::size_t keySize : {0u, 31u, 33u}) {
    SCOPED_TRACE(keySize);
    const auto session =
        DiagnosticLogEnvelope::makeSession(Bytes(keySize, 7), sessionID, randomSource);
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().envelopeError(), Error::invalidPublicKey);
    EXPECT_EQ(session.error().domain(), "Kestrune.DiagnosticLogEnvelope.Error");
    EXPECT_EQ(session.error().code(), 0);
  }
}

TEST(DiagnosticLogEnvelopeTests, keyAgreementFailurePassesOnUnchanged) {
  // The all-zero point has low order: the shared secret would be all zeros.
  const auto session = DiagnosticLogEnvelope::makeSession(
      Bytes(32, 0), DiagnosticLogEnvelope::sessionID(randomSource), randomSource);
  ASSERT_FALSE(session.has_value());
  EXPECT_FALSE(session.error().envelopeError().has_value());
  EXPECT_EQ(session.error().domain(), lumaro::platform::CryptoError::domain());
}

TEST(DiagnosticLogEnvelopeTests, associatedDataAppendsTheSequenceBigEndian) {
  const Bytes sessionID = DiagnosticLogEnvelope::sessionID(randomSource);
  Bytes expected = sessionID;
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(DiagnosticLogEnvelope::associatedData(sessionID, 1), expected);

  EXPECT_EQ(DiagnosticLogEnvelope::associatedData(Bytes{0xAB}, 0x0102030405060708),
            (Bytes{0xAB, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(DiagnosticLogEnvelopeTests, recordIsFramedAndBoundToItsSequence) {
  const auto session = DiagnosticLogEnvelope::makeSession(
      bytesOfKey(newRecipient()), DiagnosticLogEnvelope::sessionID(randomSource), randomSource);
  ASSERT_TRUE(session.has_value());

  const auto empty = DiagnosticLogEnvelope::sealRecord(session->fileKey, session->sessionID, 0,
                                                       Bytes{}, randomSource);
  ASSERT_TRUE(empty.has_value());
  ASSERT_EQ(empty->size(), 4u + 28u);
  EXPECT_EQ(slice(*empty, 0, 4), (Bytes{0, 0, 0, 28}));

  const Bytes line = lumaro::bytesOf("2025-01-31T23:59:58.123Z pid=1 ver=1 build=1 seq=5 APP\n");
  const auto record = DiagnosticLogEnvelope::sealRecord(session->fileKey, session->sessionID, 5,
                                                        line, randomSource);
  ASSERT_TRUE(record.has_value());
  ASSERT_EQ(record->size(), 4 + line.size() + 28);
  const auto box = AesGcmSealedBox::fromCombined(slice(*record, 4, record->size() - 4));
  const auto opened = AesGcm::open(session->fileKey, *box,
                                   DiagnosticLogEnvelope::associatedData(session->sessionID, 5));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, line);
  EXPECT_FALSE(AesGcm::open(session->fileKey, *box,
                            DiagnosticLogEnvelope::associatedData(session->sessionID, 4)));
}

TEST(DiagnosticLogEnvelopeTests, recordWithoutAFileKeyIsInvalid) {
  const auto record = DiagnosticLogEnvelope::sealRecord(
      std::nullopt, DiagnosticLogEnvelope::sessionID(randomSource), 0, lumaro::bytesOf("line\n"),
      randomSource);
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error(), Failure(Error::invalidRecord));
  EXPECT_EQ(record.error().code(), 2);
}

// --- Public key configuration ---

const std::string validKey = lumaro::toBase64(Bytes(32, 0x42));
const std::string otherKey = lumaro::toBase64(Bytes(32, 0x17));

BundleTextLookup bundleWith(std::optional<std::string> key) {
  return [key](std::string_view name) -> std::optional<std::string> {
    return name == "LumaroDiagnosticPublicKey" ? key : std::nullopt;
  };
}

struct KeyCase {
  const char* name;
  std::optional<std::string> variable;  // nothing: the variable is not set
  std::optional<std::string> bundleKey;
  std::optional<Bytes> current;
  DiagnosticLogPublicKeyConfiguration::Status status;
};

TEST(DiagnosticLogPublicKeyConfigurationTests, variableWinsThenBundleThenNothing) {
  using Status = DiagnosticLogPublicKeyConfiguration::Status;
  const std::string middleBreak = validKey.substr(0, 20) + "\n" + validKey.substr(20);
  const KeyCase cases[] = {
      {"variable", validKey, otherKey, Bytes(32, 0x42), Status::usableKey},
      {"bundle", std::nullopt, otherKey, Bytes(32, 0x17), Status::usableKey},
      {"neither", std::nullopt, std::nullopt, std::nullopt, Status::noKey},
      {"empty variable hides bundle", "", otherKey, std::nullopt, Status::noKey},
      {"blank variable hides bundle", " \t\n", otherKey, std::nullopt, Status::noKey},
      {"blank bundle value", std::nullopt, "  ", std::nullopt, Status::noKey},
      {"spaces and trailing line feed", "  " + validKey + "\n", std::nullopt, Bytes(32, 0x42),
       Status::usableKey},
      {"line break inside", middleBreak, std::nullopt, std::nullopt, Status::unusableKey},
      {"not Base64", "not a key!", otherKey, std::nullopt, Status::unusableKey},
      {"31 bytes", lumaro::toBase64(Bytes(31, 1)), std::nullopt, Bytes(31, 1), Status::unusableKey},
      {"33 bytes", std::nullopt, lumaro::toBase64(Bytes(33, 1)), Bytes(33, 1), Status::unusableKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::platform::EnvironmentVariables environment{{"HOME", "/root"}};
    if (c.variable) {
      environment["LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64"] = *c.variable;
    }
    const auto bundle = bundleWith(c.bundleKey);
    EXPECT_EQ(DiagnosticLogPublicKeyConfiguration::current(environment, bundle), c.current);
    const auto lookup = DiagnosticLogPublicKeyConfiguration::lookUp(environment, bundle);
    EXPECT_EQ(lookup.status, c.status);
    EXPECT_EQ(lookup.publicKeyData, c.status == Status::usableKey ? *c.current : Bytes{});
  }
}

TEST(DiagnosticLogPublicKeyConfigurationTests, wrongLengthKeyIsRefusedBySession) {
  for (std::size_t size : {31u, 33u}) {
    SCOPED_TRACE(size);
    const lumaro::platform::EnvironmentVariables environment{
        {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", lumaro::toBase64(Bytes(size, 5))}};
    const auto key = DiagnosticLogPublicKeyConfiguration::current(environment, {});
    ASSERT_TRUE(key.has_value());
    const auto session = DiagnosticLogEnvelope::makeSession(
        *key, DiagnosticLogEnvelope::sessionID(randomSource), randomSource);
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error(), Failure(Error::invalidPublicKey));
  }
}

}  // namespace
}  // namespace kestrune
