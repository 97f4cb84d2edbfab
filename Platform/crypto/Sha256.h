#pragma once

// SHA-256, in one shot or fed piece by piece.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace lumaro::platform {

// A streaming SHA-256 computation. One thread at a time; move-only.
class Sha256 final {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  static Digest hash(std::span<const std::uint8_t> bytes);
  static Digest hash(std::string_view text);

  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  // The digest of everything fed so far; the computation starts over afterwards.
  Digest finalize();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumaro::platform
