#include "LumaroMacRemoteCore/PhoneRemoteServer.h"

#include "Foundation/Log.h"

namespace lumaro_mac_remote_core {

void PhoneRemoteServer::start() {
  lumaro::writeLog("PHONE REMOTE unavailable_public_build");
  listener_.connectionStateChanged(false);
  listener_.invitationChanged(std::nullopt);
}

void PhoneRemoteServer::stop() {
  listener_.buttonEventsReset();
  listener_.connectionStateChanged(false);
  listener_.invitationChanged(std::nullopt);
}

void PhoneRemoteServer::updateButtonTitles(const ButtonTitles&) {}

void PhoneRemoteServer::notifyVoiceEnded(std::string_view) {}

}  // namespace lumaro_mac_remote_core
