#include "Kestrune/settings_window/RemoteBatteryPresentationPolicy.h"

#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune::RemoteBatteryPresentationPolicy {

bool shouldShowBattery(XiaomiRemoteModel model, std::optional<int> level,
                       std::optional<RemotePowerState> powerState) {
  if (model == XiaomiRemoteModel::chromecastVoiceRemote) {
    return false;
  }
  if (!isAppleSiriRemote(model) || level) {
    return true;
  }
  return powerState == RemotePowerState::externalPower || powerState == RemotePowerState::charging;
}

}  // namespace kestrune::RemoteBatteryPresentationPolicy
