#pragma once

// What the coordinator keeps about the Mac microphone as a voice source beside its session:
// the key and gesture its key monitor watches, the shortcut subscription made at start and the
// completion that waits for the output to drain. Owned by the coordinator; main queue only.

#include <functional>
#include <optional>

#include "Foundation/Signal.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

struct MacMicrophoneFrontState {
  std::optional<VoiceKeyMode> macMicrophoneMonitoredMode;
  std::optional<VoiceGestureMode> macMicrophoneMonitoredGesture;
  lumaro::Subscription macMicrophoneShortcutSubscription;
  std::function<void(bool)> macMicrophoneDrainCompletion;
};

}  // namespace kestrune
