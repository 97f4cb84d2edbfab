#include "Kestrune/onboarding/OnboardingVoiceTools.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

using Kind = VoiceToolIntegrationKind;

constexpr std::string_view kTypelessBundleIdentifier = "now.typeless.desktop";
constexpr std::string_view kMelraLaunchAddress = "melra://launch";

Kind integrationKindOf(OnboardingVoiceTool tool) {
  return VoiceToolAdapterProfile::profile(tool).integrationKind;
}

// Only Typeless is known by its bundle identifier and only Melra by its scheme; another tool
// of those kinds cannot be found.
bool isFindableApplication(OnboardingVoiceTool tool, Kind kind) {
  return (tool == OnboardingVoiceTool::typeless && kind == Kind::applicationBundle) ||
         (tool == OnboardingVoiceTool::melra && kind == Kind::publicURLScheme);
}

// The same location however it is written: lexically normal, without a trailing separator.
// Links are not followed, so a copy reached through a link is another location.
std::filesystem::path comparableLocation(const std::filesystem::path& location) {
  std::filesystem::path normal = location.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

}  // namespace

OnboardingSystemFunctionKeyUsage currentSystemFunctionKeyUsage(
    const lumaro::platform::UserDefaults& defaults) {
  const auto suite = defaults.makeSuite("com.apple.HIToolbox");
  if (!suite) {
    return OnboardingSystemFunctionKeyUsage::unknown;
  }
  // Only a number counts: a typed integer read would take the text "0" for 0.
  const auto usage = suite->object("AppleFnUsageType");
  if (!usage || !usage->isNumber()) {
    return OnboardingSystemFunctionKeyUsage::unknown;
  }
  return usage->asInteger() == 0 ? OnboardingSystemFunctionKeyUsage::available
                                 : OnboardingSystemFunctionKeyUsage::assigned;
}

OnboardingVoiceToolAvailability OnboardingVoiceTools::availability(OnboardingVoiceTool tool) const {
  using Availability = OnboardingVoiceToolAvailability;
  const Kind kind = integrationKindOf(tool);
  if (kind == Kind::inputSource) {
    const auto identifier = inputSourceIdentifier(tool);
    if (!identifier) {
      return Availability::unknown;
    }
    return switcher_.inputSource(*identifier, true) ? Availability::available
                                                    : Availability::notInstalled;
  }
  if (!isFindableApplication(tool, kind)) {
    return Availability::unknown;
  }
  return applicationURL(tool) ? Availability::available : Availability::notInstalled;
}

std::optional<std::filesystem::path> OnboardingVoiceTools::applicationURL(
    OnboardingVoiceTool tool) const {
  if (!isFindableApplication(tool, integrationKindOf(tool))) {
    return std::nullopt;
  }
  return tool == OnboardingVoiceTool::typeless
             ? workspace_.urlForApplication(kTypelessBundleIdentifier)
             : workspace_.urlForApplicationToOpen(kMelraLaunchAddress);
}

OnboardingVoiceToolRuntimeState OnboardingVoiceTools::runtimeState(OnboardingVoiceTool tool) const {
  using State = OnboardingVoiceToolRuntimeState;
  const Kind kind = integrationKindOf(tool);
  if (kind != Kind::applicationBundle && kind != Kind::publicURLScheme) {
    return State::notApplicable;
  }
  const auto location = applicationURL(tool);
  if (!location) {
    return State::unknown;
  }
  const auto bundleIdentifier = workspace_.bundleIdentifierOfApplication(*location);
  const auto toolLocation = comparableLocation(*location);
  const bool running = std::ranges::any_of(
      workspace_.runningApplications(),
      [&](const lumaro::platform::RunningApplicationEntry& entry) {
        if (bundleIdentifier && entry.application.bundleIdentifier == bundleIdentifier) {
          return true;
        }
        return entry.bundleLocation && comparableLocation(*entry.bundleLocation) == toolLocation;
      });
  return running ? State::running : State::notRunning;
}

bool OnboardingVoiceTools::launchApplication(OnboardingVoiceTool tool, bool activates,
                                             LaunchCompletion completion) const {
  const auto location = applicationURL(tool);
  if (!location) {
    if (completion) {
      completion(false);
    }
    return false;
  }
  workspace_.openApplication(
      *location, lumaro::platform::ApplicationOpenConfiguration{.activates = activates},
      [completion = std::move(completion)](std::optional<std::int32_t> processIdentifier,
                                           std::optional<lumaro::SystemError> error) {
        if (completion) {
          completion(processIdentifier.has_value() && !error.has_value());
        }
      });
  return true;
}

}  // namespace kestrune
