#pragma once

// The signing information of a Linux build: the identifier ("CFBundleIdentifier") and the team
// ("LumaroTeamIdentifier") of the bundle information the build writes beside the executable.
// A plain value read once; any thread.

#include "Platform/bundle/BundleInformation.h"
#include "Platform/code_signing/CodeSigning.h"

namespace lumaro::platform {

class BundleCodeSigning final : public CodeSigning {
 public:
  static constexpr std::string_view teamKey = "LumaroTeamIdentifier";

  explicit BundleCodeSigning(BundleInformation bundle) : bundle_(std::move(bundle)) {}

  std::optional<CodeSigningIdentity> ownSigningInformation() override;

 private:
  BundleInformation bundle_;
};

}  // namespace lumaro::platform
