#include "Kestrune/app/DeveloperModeRunner.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Kestrune/agent_configuration/AgentConfigurationCommand.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/text/NumericCollator.h"

namespace kestrune {

DeveloperModeRunner::DeveloperModeRunner(const lumaro::Clock& clock,
                                         lumaro::platform::ProcessEnvironment process,
                                         lumaro::platform::BundleInformation bundle)
    : clock_(clock), process_(std::move(process)), bundle_(std::move(bundle)) {}

int DeveloperModeRunner::runAgentConfiguration(const std::vector<std::string>& arguments) {
  // The queue the host's families are made over; the command waits for nothing on it, so no
  // loop runs it. It outlives the host.
  lumaro::EventLoopMainQueue mainQueue;
  auto made = makeHost(clock_, process_, bundle_);
  if (!made) {
    std::fprintf(stderr, "Kestrune: %s\n", made.error().description().c_str());
    return 1;
  }
  const std::unique_ptr<Host> host = std::move(*made);
  attachMainQueue(*host, mainQueue);
  const ApplicationLog log(*host, lumaro::threadWorkQueues());
  // The command's own storage over the host's preference files, which leaves a file it cannot
  // parse where it is: setting it aside, and telling the user, is the application's. Without
  // such files, the host's storage.
  std::optional<lumaro::platform::PlistFileDefaultsBackend> preferenceFiles;
  if (host->paths.preferences) {
    preferenceFiles.emplace(
        *host->paths.preferences, *host->fileWriter,
        lumaro::platform::PlistFileDefaultsBackend::WriteBehind(host->mainQueue(),
                                                                host->preferenceWrites.get()),
        lumaro::platform::PlistFileDefaultsBackend::UnparsableFile::leaveInPlace);
  }

  ScrollRegionTargetStore scrollRegionTargets;
  const lumaro::platform::text::NumericCollator deviceNameCollator(
      host->process.preferredLanguages);
  const CoreAudioDeviceCatalog audioDevices(*host->audioHardware, deviceNameCollator);
  const OnboardingInputSourceSwitcher inputSources(*host->inputSources);
  const OnboardingVoiceTools voiceTools(inputSources, *host->workspace);
  const AgentConfigurationContext context{
      .defaults = preferenceFiles ? *preferenceFiles : *host->defaults,
      .preferencesFolder = host->paths.preferences,
      .applicationDomain = host->bundle.identifierOrDefault(),
      .scrollRegionTargets = scrollRegionTargets,
      .events = *log.logger,
      .random = *host->random,
      .clock = host->clock,
      .workspace = *host->workspace,
      .audioDevices = audioDevices,
      .voiceTools = voiceTools,
      .inputSources = inputSources,
      .permissions = PermissionStatusProbe::systemQuery(*host->bluetooth, *host->hidManagers,
                                                        *host->accessibility),
  };
  return AgentConfigurationCommand(context).run(arguments);
}

lumaro::Expected<void, std::string> DeveloperModeRunner::renderSettingsScreenshots(
    const std::filesystem::path& folder, std::optional<std::string> size,
    std::optional<std::string> appearance, std::optional<std::string> language) {
  return unavailable_.renderSettingsScreenshots(folder, std::move(size), std::move(appearance),
                                                std::move(language));
}

lumaro::Expected<void, std::string> DeveloperModeRunner::renderOnboardingScreenshots(
    const std::filesystem::path& folder, std::optional<std::string> appearance) {
  return unavailable_.renderOnboardingScreenshots(folder, std::move(appearance));
}

}  // namespace kestrune
