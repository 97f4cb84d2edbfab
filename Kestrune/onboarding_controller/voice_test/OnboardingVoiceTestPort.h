#pragma once

// What the voice test needs of the onboarding controller's other roles: the voice key the tool
// should listen to, whether a voice counts for the chosen control, what the user confirmed of
// the tool's own settings, whether a text change is typed on the keyboard itself, and the
// failure record its attempts clear and fill. The controller's assembly hands the role an
// adapter over its other roles and the window's services. Main queue only.

#include <optional>
#include <string>

#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmationState.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace kestrune {

class OnboardingVoiceTestPort {
 public:
  virtual ~OnboardingVoiceTestPort() = default;

  // "<key>_<gesture>" of the proposed plan, or "unresolved".
  virtual std::string externalToolExpectedVoiceKey() const = 0;
  virtual bool selectedControlAcceptsVoice(std::optional<UsageEventSource> source) const = 0;
  virtual const OnboardingToolConfirmationState& toolConfirmations() const = 0;
  // The event being delivered now is a key-down of the keyboard itself, rather than one a
  // process posted.
  virtual bool deliveringHardwareKeyDown() const = 0;
  // A new run of the test records no failure yet; an attempt's verdict records its own.
  virtual void forgetRecordedFailure() = 0;
  virtual void failureRecorded(std::optional<FirstUseFailureReason> reason) = 0;
};

}  // namespace kestrune
