#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Foundation/Bytes.h"
#include "Platform/crypto/AesGcm.h"
#include "Platform/crypto/BufferedRandomSource.h"
#include "Platform/crypto/Hkdf.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/Sha256.h"
#include "Platform/crypto/X25519.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/doubles/ScriptedRandomSource.h"

namespace lumaro::platform {
namespace {

Bytes hex(std::string_view text) {
  auto bytes = fromHex(text);
  EXPECT_TRUE(bytes.has_value()) << text;
  return bytes.value_or(Bytes{});
}

using test::ScriptedRandomSource;

TEST(Sha256Test, OneShotAndStreamingAgreeWithPublishedDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(toHex(Sha256::hash(c.input)), c.digest);

    Sha256 streaming;
    for (char ch : c.input) {
      streaming.update(std::string_view(&ch, 1));
    }
    EXPECT_EQ(toHex(streaming.finalize()), c.digest);
    // Finalizing starts over: the next digest covers only what comes after.
    streaming.update(c.input);
    EXPECT_EQ(toHex(streaming.finalize()), c.digest);
  }
}

TEST(RandomSourceTest, UuidsAreVersionFourAndSystemBytesVary) {
  ScriptedRandomSource scripted(Bytes(16, 0xFF));
  const Uuid uuid = randomUuid(scripted);
  EXPECT_EQ(uuid.uuidString(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");

  SystemRandomSource system;
  EXPECT_NE(randomBytes(system, 32), randomBytes(system, 32));
  EXPECT_NE(randomUuid(system), randomUuid(system));
  EXPECT_EQ(randomUuid(system).uuidString()[14], '4');
}

TEST(RandomSourceTest, ABufferedSourceHandsOutItsSourcesBytesInOrderOneBlockPerDraw) {
  constexpr std::size_t block = BufferedRandomSource::kBlockSize;
  Bytes script(3 * block);
  for (std::size_t index = 0; index < script.size(); ++index) {
    script[index] = static_cast<std::uint8_t>(index * 7 + index / 256);
  }
  const auto scriptAt = [&script](std::size_t from, std::size_t count) {
    return Bytes(script.begin() + static_cast<std::ptrdiff_t>(from),
                 script.begin() + static_cast<std::ptrdiff_t>(from + count));
  };
  ScriptedRandomSource scripted(script);
  BufferedRandomSource buffered(scripted);

  // Small draws come from one block, a draw across its end goes on into the next, and a draw
  // of a block or more comes straight from the source.
  EXPECT_EQ(randomUuid(buffered).uuidString()[14], '4');
  EXPECT_EQ(scripted.drawn(), block);
  EXPECT_EQ(randomBytes(buffered, block - 22), scriptAt(16, block - 22));
  EXPECT_EQ(scripted.drawn(), block);
  EXPECT_EQ(randomBytes(buffered, 20), scriptAt(block - 6, 20));
  EXPECT_EQ(scripted.drawn(), 2 * block);
  EXPECT_EQ(randomBytes(buffered, block), scriptAt(2 * block, block));
  EXPECT_EQ(randomBytes(buffered, 10), scriptAt(block + 14, 10));
  EXPECT_EQ(scripted.drawn(), 3 * block);
}

// RFC 7748, section 6.1.
TEST(X25519Test, PublishedKeyAgreementVector) {
  const Bytes alicePrivate =
      hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Bytes bobPrivate = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const std::string alicePublic =
      "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
  const std::string bobPublic = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
  const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

  auto alice = X25519PrivateKey::fromRaw(alicePrivate);
  ASSERT_TRUE(alice.has_value());
  auto bob = X25519PrivateKey::fromRaw(bobPrivate);
  ASSERT_TRUE(bob.has_value());
  EXPECT_EQ(toHex(alice->publicKey()), alicePublic);
  EXPECT_EQ(toHex(bob->publicKey()), bobPublic);

  auto aliceSide = alice->sharedSecret(bob->publicKey());
  auto bobSide = bob->sharedSecret(alice->publicKey());
  ASSERT_TRUE(aliceSide.has_value());
  ASSERT_TRUE(bobSide.has_value());
  EXPECT_EQ(toHex(*aliceSide), shared);
  EXPECT_EQ(toHex(*bobSide), shared);
}

TEST(X25519Test, GeneratedKeysComeFromTheInjectedSource) {
  ScriptedRandomSource scripted(
      hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  auto key = X25519PrivateKey::generate(scripted);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(toHex(key->publicKey()),
            "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");

  SystemRandomSource system;
  auto first = X25519PrivateKey::generate(system);
  auto second = X25519PrivateKey::generate(system);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_NE(first->publicKey(), second->publicKey());
}

TEST(X25519Test, RefusesKeysOfTheWrongLengthAndLowOrderPeers) {
  SystemRandomSource system;
  auto key = X25519PrivateKey::generate(system);
  ASSERT_TRUE(key.has_value());
  for (std::size_t length : {0u, 31u, 33u}) {
    SCOPED_TRACE(length);
    const Bytes wrong(length, 9);
    EXPECT_EQ(X25519PrivateKey::fromRaw(wrong).error().kind, CryptoError::Kind::invalidKeySize);
    EXPECT_EQ(key->sharedSecret(wrong).error().kind, CryptoError::Kind::invalidKeySize);
  }
  // The all-zero point gives an all-zero secret, which must never become a key.
  const auto zeroPoint = key->sharedSecret(Bytes(32, 0));
  ASSERT_FALSE(zeroPoint.has_value());
  EXPECT_EQ(zeroPoint.error().kind, CryptoError::Kind::libraryFailure);
}

// RFC 5869, test cases 1 and 3 (the latter with an empty salt and info).
TEST(HkdfTest, PublishedSha256Vectors) {
  struct Case {
    Bytes salt;
    Bytes info;
    std::string okm;
  };
  const Case cases[] = {
      {hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"),
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {{},
       {},
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.okm);
    auto okm = hkdfSha256(Bytes(22, 0x0b), c.salt, c.info, 42);
    ASSERT_TRUE(okm.has_value());
    EXPECT_EQ(toHex(*okm), c.okm);
  }
}

TEST(HkdfTest, RefusesLengthsOutsideTheDigestRange) {
  EXPECT_EQ(hkdfSha256(Bytes(32, 1), {}, {}, 0).error().kind, CryptoError::Kind::invalidParameter);
  EXPECT_EQ(hkdfSha256(Bytes(32, 1), {}, {}, 255 * 32 + 1).error().kind,
            CryptoError::Kind::invalidParameter);
  EXPECT_EQ(hkdfSha256(Bytes(32, 1), {}, {}, 255 * 32)->size(), 255u * 32u);
}

// Test case 16 of McGrew and Viega's GCM paper (AES-256, 96-bit IV, associated data, a plaintext
// that does not fill its last block), as published with NIST's GCM documents.
struct GcmVector {
  Bytes key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  Bytes nonce = hex("cafebabefacedbaddecaf888");
  Bytes plaintext =
      hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
          "49a6b525b16aedf5aa0de657ba637b39");
  Bytes associatedData = hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  std::string ciphertext =
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
      "56828838c5f61e6393ba7a0abcc9f662";
  std::string tag = "76fc6ece0f4e1768cddf8853bb2d551b";

  AesGcmSealedBox::Nonce nonceArray() const {
    AesGcmSealedBox::Nonce array{};
    std::copy(nonce.begin(), nonce.end(), array.begin());
    return array;
  }
};

TEST(AesGcmTest, PublishedVectorSealsAndOpens) {
  const GcmVector v;
  auto box = AesGcm::seal(v.key, v.nonceArray(), v.plaintext, v.associatedData);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(toHex(box->ciphertext), v.ciphertext);
  EXPECT_EQ(toHex(box->tag), v.tag);
  EXPECT_EQ(toHex(box->combined()), toHex(v.nonce) + v.ciphertext + v.tag);

  auto opened = AesGcm::open(v.key, *box, v.associatedData);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, v.plaintext);
}

TEST(AesGcmTest, AnyChangedByteFailsAuthentication) {
  const GcmVector v;
  const Bytes combined =
      AesGcm::seal(v.key, v.nonceArray(), v.plaintext, v.associatedData)->combined();
  // One byte in the nonce, the ciphertext and the tag.
  for (std::size_t index : {std::size_t{0}, std::size_t{20}, combined.size() - 1}) {
    SCOPED_TRACE(index);
    Bytes damaged = combined;
    damaged[index] ^= 0x01;
    auto result = AesGcm::open(v.key, *AesGcmSealedBox::fromCombined(damaged), v.associatedData);
    EXPECT_EQ(result.error().kind, CryptoError::Kind::authenticationFailure);
  }
  Bytes otherData = v.associatedData;
  otherData.back() ^= 0x80;
  EXPECT_EQ(AesGcm::open(v.key, *AesGcmSealedBox::fromCombined(combined), otherData).error().kind,
            CryptoError::Kind::authenticationFailure);
}

TEST(AesGcmTest, EmptyPlaintextIsNonceAndTagOnly) {
  SystemRandomSource system;
  const Bytes key = randomBytes(system, 32);
  auto box = AesGcm::seal(key, {}, Bytes{1, 2, 3}, system);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->combined().size(), 28u);
  auto opened = AesGcm::open(key, *box, Bytes{1, 2, 3});
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->empty());

  // Fresh nonces: the same plaintext never seals to the same box.
  EXPECT_NE(AesGcm::seal(key, {}, {}, system)->nonce, AesGcm::seal(key, {}, {}, system)->nonce);
}

TEST(AesGcmTest, RefusesWrongKeySizesAndShortBoxes) {
  SystemRandomSource system;
  for (std::size_t length : {0u, 16u, 31u, 33u}) {
    SCOPED_TRACE(length);
    const Bytes key(length, 1);
    EXPECT_EQ(AesGcm::seal(key, Bytes{1}, {}, system).error().kind,
              CryptoError::Kind::invalidKeySize);
    EXPECT_EQ(AesGcm::open(key, AesGcmSealedBox{}, {}).error().kind,
              CryptoError::Kind::invalidKeySize);
  }
  EXPECT_FALSE(AesGcmSealedBox::fromCombined(Bytes(27, 0)).has_value());
  EXPECT_TRUE(AesGcmSealedBox::fromCombined(Bytes(28, 0)).has_value());
}

// A key wrapped the way an encrypted log does it (X25519 with an ephemeral key, HKDF-SHA256,
// AES-256-GCM) is, value for value, what Python's cryptography package makes of the same keys,
// salt and nonce: the known answers wrapped_key_oracle.py beside this file committed.
TEST(CryptoInteropTest, AWrappedKeyIsWhatPythonCryptographyWraps) {
  const auto v = test::readKnownAnswers("tests/Platform/services/wrapped_key.vectors.json");
  const auto text = [&v](const char* name) { return v.at(name).get<std::string>(); };
  auto recipient = X25519PrivateKey::fromRaw(test::bytesOfHex(v.at("recipientPrivateKey")));
  auto ephemeral = X25519PrivateKey::fromRaw(test::bytesOfHex(v.at("ephemeralPrivateKey")));
  ASSERT_TRUE(recipient.has_value() && ephemeral.has_value());
  EXPECT_EQ(toHex(recipient->publicKey()), text("recipientPublicKey"));
  EXPECT_EQ(toHex(ephemeral->publicKey()), text("ephemeralPublicKey"));
  const Bytes salt = test::bytesOfHex(v.at("salt"));
  const Bytes fileKey = test::bytesOfHex(v.at("fileKey"));

  auto secret = ephemeral->sharedSecret(recipient->publicKey());
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(toHex(*secret), text("sharedSecret"));
  auto wrappingKey = hkdfSha256(*secret, salt, bytesOf(text("info")), 32);
  ASSERT_TRUE(wrappingKey.has_value());
  EXPECT_EQ(toHex(*wrappingKey), text("wrappingKey"));
  ScriptedRandomSource nonce(test::bytesOfHex(v.at("nonce")));
  auto box = AesGcm::seal(*wrappingKey, fileKey, salt, nonce);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(toHex(box->combined()), text("box"));

  // The recipient's side opens cryptography's box.
  auto recipientSecret = recipient->sharedSecret(ephemeral->publicKey());
  ASSERT_TRUE(recipientSecret.has_value());
  auto unwrappingKey = hkdfSha256(*recipientSecret, salt, bytesOf(text("info")), 32);
  ASSERT_TRUE(unwrappingKey.has_value());
  const auto sealed = AesGcmSealedBox::fromCombined(test::bytesOfHex(v.at("box")));
  ASSERT_TRUE(sealed.has_value());
  auto opened = AesGcm::open(*unwrappingKey, *sealed, salt);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, fileKey);
}

}  // namespace
}  // namespace lumaro::platform
