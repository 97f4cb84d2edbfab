#pragma once

// The developer modes of the application's executable, run in place of the application. The
// agent configuration command runs over a host of its own, made from the process's environment
// and bundle, with a main queue that no event loop drives: no Qt application, window, status
// item or coordinator is made, and it reads the settings through a storage of its own that
// leaves a file it cannot parse for the application. The screenshot renderers draw with the
// toolkit: the shell's Qt part fills them in (QtDeveloperModes); here they are unavailable. Main
// thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/app/ProcessEntry.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class Clock;
}  // namespace lumaro

namespace kestrune {

class DeveloperModeRunner final : public DeveloperModes {
 public:
  // `clock` is the process entry's and outlives the runner.
  DeveloperModeRunner(const lumaro::Clock& clock, lumaro::platform::ProcessEnvironment process,
                      lumaro::platform::BundleInformation bundle);

  // Makes the host, attaches a main queue, installs the diagnostic log and runs the command;
  // its exit status, or 1 when the environment gives no host.
  int runAgentConfiguration(const std::vector<std::string>& arguments) override;
  lumaro::Expected<void, std::string> renderSettingsScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> size,
      std::optional<std::string> appearance, std::optional<std::string> language) override;
  lumaro::Expected<void, std::string> renderOnboardingScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> appearance) override;

 private:
  const lumaro::Clock& clock_;
  lumaro::platform::ProcessEnvironment process_;
  lumaro::platform::BundleInformation bundle_;
  UnavailableDeveloperModes unavailable_;
};

}  // namespace kestrune
