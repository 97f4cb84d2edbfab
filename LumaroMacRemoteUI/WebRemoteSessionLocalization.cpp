#include "LumaroMacRemoteUI/WebRemoteSessionLocalization.h"

namespace lumaro_mac_remote_ui {

WebRemoteSessionLocalization::WebRemoteSessionLocalization(std::string locale, Resolver text)
    : locale_(std::move(locale)), resolve_(std::move(text)) {}

std::string WebRemoteSessionLocalization::text(std::string_view key) const {
  return resolve_(key);
}

}  // namespace lumaro_mac_remote_ui
