#pragma once

// This process's own signing information: the identifier and team it was signed with.
// Backends: SimCodeSigning (scripted), BundleCodeSigning (the bundle information the build
// writes beside the executable). Any thread.

#include <optional>

#include "Platform/code_signing/CodeRequirement.h"

namespace lumaro::platform {

class CodeSigning {
 public:
  virtual ~CodeSigning() = default;
  // Absent when the process carries no signing information.
  virtual std::optional<CodeSigningIdentity> ownSigningInformation() = 0;
};

}  // namespace lumaro::platform
