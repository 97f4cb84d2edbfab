#pragma once

// Finds the voice tools that are applications (Typeless by its bundle identifier, Melra as the
// handler of its "melra:" addresses), tells whether they run, and launches them; the input-method
// tools are found through the input-source switcher. Each answer follows the tool's integration
// kind. Nothing is stored: every call asks the system afresh, and failures are results, never
// logged. Main queue only; a launch completes on the workspace's callback queue.

#include <filesystem>
#include <functional>
#include <optional>

#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace lumaro::platform {
class UserDefaults;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

// What the system does with the Fn (globe) key: nothing (`available`), something of its own
// (`assigned`), or it cannot be read (`unknown`).
enum class OnboardingSystemFunctionKeyUsage { available, assigned, unknown };

// Reads the Fn key's setting ("AppleFnUsageType" of the "com.apple.HIToolbox" suite) through
// the application's defaults.
OnboardingSystemFunctionKeyUsage currentSystemFunctionKeyUsage(
    const lumaro::platform::UserDefaults& defaults);

class OnboardingVoiceTools final {
 public:
  // Whether the launch succeeded: a process was opened and no error was reported.
  using LaunchCompletion = std::function<void(bool launched)>;

  // Both outlive the tools.
  OnboardingVoiceTools(const OnboardingInputSourceSwitcher& switcher,
                       const lumaro::platform::Workspace& workspace)
      : switcher_(switcher), workspace_(workspace) {}

  // Installed: the input method among all installed sources, enabled or not, or the
  // application; `unknown` for a tool that cannot be detected.
  OnboardingVoiceToolAvailability availability(OnboardingVoiceTool tool) const;
  // Where the tool's application is installed; none for a tool that is no application.
  std::optional<std::filesystem::path> applicationURL(OnboardingVoiceTool tool) const;
  // `notApplicable` for a tool that is no application, `unknown` for one that is not installed.
  OnboardingVoiceToolRuntimeState runtimeState(OnboardingVoiceTool tool) const;
  // Asks the workspace to open the tool's application; true when it was asked. Without an
  // application the completion runs at once with false; else later on the workspace's callback
  // queue, not necessarily the main queue.
  bool launchApplication(OnboardingVoiceTool tool, bool activates,
                         LaunchCompletion completion) const;

 private:
  const OnboardingInputSourceSwitcher& switcher_;
  const lumaro::platform::Workspace& workspace_;
};

}  // namespace kestrune
