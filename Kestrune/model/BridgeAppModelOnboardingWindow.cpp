// What the onboarding window reads of the coordinator's own state. The window reaches the
// coordinator through its port (onboarding_controller/), whose adapter calls these.

#include <optional>

#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"

namespace kestrune {

bool BridgeAppModel::isStarted() const {
  return lifecycle_->started();
}

const VoiceAudioDeliveryDiagnostic& BridgeAppModel::voiceAudioDeliveryDiagnostic() const {
  return voiceKey_->voiceAudioDeliveryDiagnostic;
}

}  // namespace kestrune
