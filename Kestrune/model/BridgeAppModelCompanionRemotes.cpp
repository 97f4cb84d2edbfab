// The coordinator's members that belong to its companion remotes, each forwarding to them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

lumaro_mac_remote_core::WebRemoteSessionState BridgeAppModel::webRemoteState() const {
  return assembly_->published().webRemoteState.get();
}

void BridgeAppModel::enableWebRemoteConnection() {
  assembly_->roles().companionRemotes.enableWebRemoteConnection();
}

void BridgeAppModel::disableWebRemoteConnection() {
  assembly_->roles().companionRemotes.disableWebRemoteConnection();
}

void BridgeAppModel::disablePhoneRemoteConnection() {
  assembly_->roles().companionRemotes.disablePhoneRemoteConnection();
}

void BridgeAppModel::setPhoneRemoteState(PhoneRemoteSessionState state) {
  assembly_->roles().companionRemotes.setPhoneRemoteState(state);
}

void BridgeAppModel::setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state) {
  assembly_->roles().companionRemotes.setWebRemoteState(std::move(state));
}

std::string BridgeAppModel::webRemoteServiceEnvironment() const {
  return "local";
}

bool BridgeAppModel::isOnboardingControlSourceConnected(OnboardingControlSource source) const {
  return assembly_->roles().companionRemotes.isOnboardingControlSourceConnected(source);
}

void BridgeAppModel::updatePhoneRemoteButtonTitles(
    const std::map<RemoteButton, ButtonAction>& bindings,
    const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts,
    const std::map<RemoteButton, lumaro::Uuid>& applicationProfileIDs,
    const std::vector<CustomApplicationProfile>& customApplicationProfiles,
    const LocalizationStore& localization) {
  assembly_->roles().companionRemotes.updatePhoneRemoteButtonTitles(
      bindings, shortcuts, applicationProfileIDs, customApplicationProfiles, localization);
}

}  // namespace kestrune
