#include "k4t4tK4HCIService/HCIClientTrust.h"

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Platform/code_signing/CodeRequirement.h"
#include "Platform/code_signing/CodeSigning.h"

namespace lumaro::hci {

std::optional<std::string> HCIClientTrust::serviceTeam() {
  std::call_once(read_, [this] {
    auto own = signing_.ownSigningInformation();
    if (own && own->identifier == AppleRemoteHCIConstants::machServiceName &&
        platform::isWellFormedTeam(own->team)) {
      team_ = own->team;
    }
  });
  return team_;
}

std::optional<std::string> HCIClientTrust::requirement() {
  auto team = serviceTeam();
  if (!team) {
    return std::nullopt;
  }
  return requirementFor(*team);
}

std::string HCIClientTrust::requirementFor(std::string_view team) {
  return platform::codeRequirement(AppleRemoteHCIConstants::expectedClientIdentifier, team);
}

}  // namespace lumaro::hci
