#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"

namespace lumaro_mac_remote_ui {

std::string WebRemoteSessionModel::webRemoteServiceEnvironment() const {
  return "production";
}

}  // namespace lumaro_mac_remote_ui
