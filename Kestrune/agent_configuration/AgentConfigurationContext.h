#pragma once

// What the agent configuration command works with, filled by the composition root from its host.
// Every reference outlives the command.

#include <filesystem>
#include <optional>
#include <string>

#include "Kestrune/onboarding/PermissionStatusProbe.h"

namespace lumaro {
class Clock;
}  // namespace lumaro

namespace lumaro::platform {
class DefaultsBackend;
class RandomSource;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class CoreAudioDeviceCatalog;
class OnboardingInputSourceSwitcher;
class OnboardingVoiceTools;
class PublicDiagnosticEventSink;
class ScrollRegionTargetStore;

struct AgentConfigurationContext {
  // The process's defaults storage, which leaves a domain file it cannot parse where it is,
  // and the folder that holds its domain files (none when the user has no such folder).
  lumaro::platform::DefaultsBackend& defaults;
  std::optional<std::filesystem::path> preferencesFolder;
  // The application's own domain: the bundle identifier, or the default one.
  std::string applicationDomain;

  // What a settings store needs besides its defaults; the random source also names the staging
  // suite, and the clock's wall time dates the suites that killed runs left.
  ScrollRegionTargetStore& scrollRegionTargets;
  PublicDiagnosticEventSink& events;
  lumaro::platform::RandomSource& random;
  const lumaro::Clock& clock;
  const lumaro::platform::Workspace& workspace;

  const CoreAudioDeviceCatalog& audioDevices;
  const OnboardingVoiceTools& voiceTools;
  const OnboardingInputSourceSwitcher& inputSources;
  // Reads the three permissions in line; it never asks the user for one.
  PermissionStatusProbe::Query permissions;
};

}  // namespace kestrune
