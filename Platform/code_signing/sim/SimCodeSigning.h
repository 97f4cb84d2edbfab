#pragma once

// Signing information as a test scripts it. Any thread once set up.

#include <atomic>

#include "Platform/code_signing/CodeSigning.h"

namespace lumaro::platform {

class SimCodeSigning final : public CodeSigning {
 public:
  explicit SimCodeSigning(std::optional<CodeSigningIdentity> identity = std::nullopt)
      : identity_(std::move(identity)) {}

  std::optional<CodeSigningIdentity> ownSigningInformation() override {
    ++reads_;
    return identity_;
  }

  int readCount() const { return reads_; }

 private:
  std::optional<CodeSigningIdentity> identity_;
  std::atomic<int> reads_{0};
};

}  // namespace lumaro::platform
