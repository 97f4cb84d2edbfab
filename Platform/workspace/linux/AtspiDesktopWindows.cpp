#include "Platform/workspace/linux/AtspiDesktopWindows.h"

#include "Platform/accessibility/linux/AtspiAccessibility.h"

namespace lumaro::platform {

AtspiDesktopWindows::AtspiDesktopWindows(AtspiBus& bus)
    : accessibility_(std::make_unique<AtspiAccessibility>(bus)) {}

AtspiDesktopWindows::~AtspiDesktopWindows() = default;

std::optional<std::vector<DesktopWindowOwner>> AtspiDesktopWindows::owners() const {
  const auto applications = accessibility_->windowedApplications();
  if (!applications) {
    return std::nullopt;
  }
  std::vector<DesktopWindowOwner> owners;
  for (const auto& application : *applications) {
    std::optional<std::string> name;
    if (!application.name.empty()) {
      name = application.name;
    }
    owners.push_back({application.processIdentifier, name, name, false});
  }
  return owners;
}

std::optional<std::int32_t> AtspiDesktopWindows::activeProcess() const {
  const auto applications = accessibility_->windowedApplications();
  if (!applications || applications->empty() || !applications->front().active) {
    return std::nullopt;
  }
  return applications->front().processIdentifier;
}

bool AtspiDesktopWindows::activate(std::int32_t) const {
  return false;
}

}  // namespace lumaro::platform
