#include "Platform/crypto/AesGcm.h"

#include <algorithm>
#include <climits>

#include "Platform/crypto/OpenSslSupport.h"
#include "Platform/crypto/RandomSource.h"

namespace lumaro::platform {
namespace {

using Kind = CryptoError::Kind;

// EVP_*Update take int lengths; longer inputs are fed in pieces.
constexpr std::size_t kMaximumPiece = INT_MAX / 2;

// GCM allows at most 2^36 - 32 bytes of plaintext under one nonce.
constexpr std::uint64_t kMaximumPlaintext = (std::uint64_t{1} << 36) - 32;

Expected<openssl::CipherContext, CryptoError> makeContext(std::span<const std::uint8_t> key,
                                                          const AesGcmSealedBox::Nonce& nonce,
                                                          bool encrypt) {
  if (key.size() != AesGcm::kKeySize) {
    return unexpected(CryptoError{Kind::invalidKeySize});
  }
  openssl::CipherContext context{EVP_CIPHER_CTX_new()};
  if (!context ||
      EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                        encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                          nullptr) != 1 ||
      EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), -1) != 1) {
    return unexpected(openssl::takeError());
  }
  return context;
}

bool feedAssociatedData(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const std::size_t piece = std::min(data.size(), kMaximumPiece);
    int written = 0;
    if (EVP_CipherUpdate(context, nullptr, &written, data.data(), static_cast<int>(piece)) != 1) {
      return false;
    }
    data = data.subspan(piece);
  }
  return true;
}

bool transform(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> input, std::uint8_t* output) {
  while (!input.empty()) {
    const std::size_t piece = std::min(input.size(), kMaximumPiece);
    int written = 0;
    if (EVP_CipherUpdate(context, output, &written, input.data(), static_cast<int>(piece)) != 1) {
      return false;
    }
    output += written;
    input = input.subspan(piece);
  }
  return true;
}

}  // namespace

Bytes AesGcmSealedBox::combined() const {
  Bytes bytes;
  bytes.reserve(nonce.size() + ciphertext.size() + tag.size());
  bytes.insert(bytes.end(), nonce.begin(), nonce.end());
  bytes.insert(bytes.end(), ciphertext.begin(), ciphertext.end());
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  return bytes;
}

std::optional<AesGcmSealedBox> AesGcmSealedBox::fromCombined(
    std::span<const std::uint8_t> combined) {
  if (combined.size() < kNonceSize + kTagSize) {
    return std::nullopt;
  }
  AesGcmSealedBox box;
  std::copy_n(combined.begin(), kNonceSize, box.nonce.begin());
  box.ciphertext.assign(combined.begin() + kNonceSize, combined.end() - kTagSize);
  std::copy(combined.end() - kTagSize, combined.end(), box.tag.begin());
  return box;
}

Expected<AesGcmSealedBox, CryptoError> AesGcm::seal(std::span<const std::uint8_t> key,
                                                    std::span<const std::uint8_t> plaintext,
                                                    std::span<const std::uint8_t> associatedData,
                                                    RandomSource& random) {
  if (key.size() != kKeySize) {
    return unexpected(CryptoError{Kind::invalidKeySize});
  }
  AesGcmSealedBox::Nonce nonce{};
  random.fill(nonce);
  return seal(key, nonce, plaintext, associatedData);
}

Expected<AesGcmSealedBox, CryptoError> AesGcm::seal(std::span<const std::uint8_t> key,
                                                    const AesGcmSealedBox::Nonce& nonce,
                                                    std::span<const std::uint8_t> plaintext,
                                                    std::span<const std::uint8_t> associatedData) {
  if (plaintext.size() > kMaximumPlaintext) {
    return unexpected(CryptoError{Kind::invalidParameter});
  }
  auto context = makeContext(key, nonce, true);
  if (!context) {
    return unexpected(context.error());
  }
  AesGcmSealedBox box;
  box.nonce = nonce;
  box.ciphertext.resize(plaintext.size());
  // GCM writes nothing at the end; the block only gives OpenSSL somewhere to point.
  std::array<std::uint8_t, 16> finalBlock{};
  int finalLength = 0;
  if (!feedAssociatedData(context->get(), associatedData) ||
      !transform(context->get(), plaintext, box.ciphertext.data()) ||
      EVP_CipherFinal_ex(context->get(), finalBlock.data(), &finalLength) != 1 ||
      EVP_CIPHER_CTX_ctrl(context->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(box.tag.size()),
                          box.tag.data()) != 1) {
    return unexpected(openssl::takeError());
  }
  return box;
}

Expected<Bytes, CryptoError> AesGcm::open(std::span<const std::uint8_t> key,
                                          const AesGcmSealedBox& box,
                                          std::span<const std::uint8_t> associatedData) {
  auto context = makeContext(key, box.nonce, false);
  if (!context) {
    return unexpected(context.error());
  }
  Bytes plaintext(box.ciphertext.size());
  AesGcmSealedBox::Tag tag = box.tag;
  if (!feedAssociatedData(context->get(), associatedData) ||
      !transform(context->get(), box.ciphertext, plaintext.data()) ||
      EVP_CIPHER_CTX_ctrl(context->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                          tag.data()) != 1) {
    return unexpected(openssl::takeError());
  }
  // GCM writes nothing at the end; the block only gives OpenSSL somewhere to point.
  std::array<std::uint8_t, 16> finalBlock{};
  int finalLength = 0;
  if (EVP_CipherFinal_ex(context->get(), finalBlock.data(), &finalLength) != 1) {
    // A tag mismatch leaves nothing on the error queue; clear whatever else might be there.
    ERR_clear_error();
    std::fill(plaintext.begin(), plaintext.end(), std::uint8_t{0});
    return unexpected(CryptoError{Kind::authenticationFailure});
  }
  return plaintext;
}

}  // namespace lumaro::platform
