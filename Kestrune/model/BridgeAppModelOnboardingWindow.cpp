// What the onboarding window reads of the coordinator's own state. The window reaches the
// coordinator through its port (onboarding_controller/), whose adapter calls these.

#include <optional>

#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

bool BridgeAppModel::isStarted() const {
  return assembly_->roles().lifecycle.started();
}

const VoiceAudioDeliveryDiagnostic& BridgeAppModel::voiceAudioDeliveryDiagnostic() const {
  return assembly_->roles().voiceRoad.voiceAudioDeliveryDiagnostic();
}

std::optional<OnboardingControlSource> BridgeAppModel::activePhysicalVoiceControlSource() const {
  return assembly_->roles().voiceRoad.activePhysicalVoiceControlSource();
}

}  // namespace kestrune
