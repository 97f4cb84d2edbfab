#pragma once

// What the tool-confirmations role needs of the onboarding controller's other roles: the voice
// key the tool should listen to and the output devices its log lines name, and the chosen tool's
// run state read again when the tool changes. The controller's assembly hands the role an
// adapter over its other roles. Main queue only.

#include <string>
#include <vector>

#include "Kestrune/audio/AudioDeviceInfo.h"

namespace kestrune {

class OnboardingToolConfirmationsPort {
 public:
  virtual ~OnboardingToolConfirmationsPort() = default;

  // "<key>_<gesture>" of the proposed plan, or "unresolved".
  virtual std::string externalToolExpectedVoiceKey() const = 0;
  // The coordinator's output devices that can carry the voice, in its order.
  virtual std::vector<AudioDeviceInfo> supportedAudioDevices() const = 0;
  virtual void refreshSelectedVoiceToolRuntimeState() = 0;
};

}  // namespace kestrune
