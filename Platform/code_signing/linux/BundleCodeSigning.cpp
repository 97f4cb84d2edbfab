#include "Platform/code_signing/linux/BundleCodeSigning.h"

namespace lumaro::platform {

std::optional<CodeSigningIdentity> BundleCodeSigning::ownSigningInformation() {
  auto identifier = bundle_.bundleIdentifier();
  if (!identifier) {
    return std::nullopt;
  }
  // A build is its vendor's own: Linux has no certificate chain to anchor.
  return CodeSigningIdentity{*identifier, bundle_.text(teamKey).value_or(""), true};
}

}  // namespace lumaro::platform
