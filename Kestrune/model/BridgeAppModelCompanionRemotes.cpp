// The coordinator's members that belong to its companion remotes, each forwarding to them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

lumaro_mac_remote_core::WebRemoteSessionState BridgeAppModel::webRemoteState() const {
  return published_->webRemoteState.get();
}

void BridgeAppModel::enableWebRemoteConnection() {
  companionRemotes_->enableWebRemoteConnection();
}

void BridgeAppModel::disableWebRemoteConnection() {
  companionRemotes_->disableWebRemoteConnection();
}

void BridgeAppModel::disablePhoneRemoteConnection() {
  companionRemotes_->disablePhoneRemoteConnection();
}

void BridgeAppModel::setPhoneRemoteState(PhoneRemoteSessionState state) {
  companionRemotes_->setPhoneRemoteState(state);
}

void BridgeAppModel::setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state) {
  companionRemotes_->setWebRemoteState(std::move(state));
}

std::string BridgeAppModel::webRemoteServiceEnvironment() const {
  return "local";
}

bool BridgeAppModel::isOnboardingControlSourceConnected(OnboardingControlSource source) const {
  return companionRemotes_->isOnboardingControlSourceConnected(source);
}

void BridgeAppModel::updatePhoneRemoteButtonTitles(
    const std::map<RemoteButton, ButtonAction>& bindings,
    const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts,
    const std::map<RemoteButton, lumaro::Uuid>& applicationProfileIDs,
    const std::vector<CustomApplicationProfile>& customApplicationProfiles,
    const LocalizationStore& localization) {
  companionRemotes_->updatePhoneRemoteButtonTitles(bindings, shortcuts, applicationProfileIDs,
                                                   customApplicationProfiles, localization);
}

}  // namespace kestrune
