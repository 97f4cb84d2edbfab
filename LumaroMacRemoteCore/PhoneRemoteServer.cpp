#include "LumaroMacRemoteCore/PhoneRemoteServer.h"

#include <utility>

namespace lumaro_mac_remote_core {

PhoneRemoteServer::PhoneRemoteServer(lumaro::LineLogger logger) : logger_(std::move(logger)) {}

void PhoneRemoteServer::start() {
  if (logger_) {
    logger_("PHONE REMOTE unavailable_public_build");
  }
  if (onConnectionStateChange) {
    onConnectionStateChange(false);
  }
  if (onInvitationChange) {
    onInvitationChange(std::nullopt);
  }
}

void PhoneRemoteServer::stop() {
  if (onButtonEventsReset) {
    onButtonEventsReset();
  }
  if (onConnectionStateChange) {
    onConnectionStateChange(false);
  }
  if (onInvitationChange) {
    onInvitationChange(std::nullopt);
  }
}

void PhoneRemoteServer::updateButtonTitles(const ButtonTitles&) {}

void PhoneRemoteServer::notifyVoiceEnded(std::string_view) {}

}  // namespace lumaro_mac_remote_core
