#include "Platform/crypto/Sha256.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/crypto/OpenSslSupport.h"

namespace lumaro::platform {
namespace {

// SHA-256 over the default provider fails only when memory runs out; there is no sensible
// way on from there.
[[noreturn]] void digestFailed() {
  std::fputs("lumaro: SHA-256 failed in OpenSSL\n", stderr);
  std::abort();
}

void check(int result) {
  if (result != 1) {
    digestFailed();
  }
}

}  // namespace

struct Sha256::State {
  openssl::DigestContext context{EVP_MD_CTX_new()};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!state_->context) {
    digestFailed();
  }
  check(EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr));
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  check(EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()));
}

void Sha256::update(std::string_view text) {
  check(EVP_DigestUpdate(state_->context.get(), text.data(), text.size()));
}

Sha256::Digest Sha256::finalize() {
  Digest digest{};
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length));
  check(EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr));
  return digest;
}

Sha256::Digest Sha256::hash(std::span<const std::uint8_t> bytes) {
  Digest digest{};
  unsigned int length = 0;
  check(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr));
  return digest;
}

Sha256::Digest Sha256::hash(std::string_view text) {
  return hash(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace lumaro::platform
