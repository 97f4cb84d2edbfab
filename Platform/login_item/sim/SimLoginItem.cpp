#include "Platform/login_item/sim/SimLoginItem.h"

namespace lumaro::platform {

Expected<void, LoginItemError> SimLoginItem::registerItem() {
  ++registerCount_;
  return request("register", LoginItemStatus::enabled);
}

Expected<void, LoginItemError> SimLoginItem::unregisterItem() {
  ++unregisterCount_;
  return request("unregister", LoginItemStatus::notRegistered);
}

bool SimLoginItem::openSettings() {
  ++openSettingsCount_;
  return true;
}

void SimLoginItem::failNextRequest(std::optional<LoginItemStatus> leaving) {
  scripts_.push_back({true, leaving});
}

void SimLoginItem::leaveStatusAfterNextRequest(LoginItemStatus status) {
  scripts_.push_back({false, status});
}

Expected<void, LoginItemError> SimLoginItem::request(const char* operation,
                                                     LoginItemStatus requested) {
  Script script;
  if (!scripts_.empty()) {
    script = scripts_.front();
    scripts_.pop_front();
  }
  if (script.leaving) {
    status_ = *script.leaving;
  } else if (!script.fails) {
    status_ = requested;
  }
  if (script.fails) {
    return unexpected(LoginItemError{operation, "scripted failure"});
  }
  return {};
}

}  // namespace lumaro::platform
