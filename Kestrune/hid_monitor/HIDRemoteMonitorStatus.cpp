#include "Kestrune/hid_monitor/HIDRemoteMonitorStatus.h"

#include <string>

namespace kestrune::hid_monitor_status {

LocalizedMessage disabled() {
  return LocalizedMessage{"button_mapping.status.disabled", {}};
}
LocalizedMessage systemManaged() {
  return LocalizedMessage{"button_mapping.status.system_managed", {}};
}
LocalizedMessage inputMonitoringRequired() {
  return LocalizedMessage{"button_mapping.permission.input_monitoring_required", {}};
}
LocalizedMessage accessibilityRequired() {
  return LocalizedMessage{"button_mapping.permission.accessibility_required", {}};
}
LocalizedMessage powerSuppressionFailed() {
  return LocalizedMessage{"button_mapping.error.power_suppression_failed", {}};
}
LocalizedMessage waitingForDevice() {
  return LocalizedMessage{"button_mapping.status.waiting_for_device", {}};
}
LocalizedMessage exclusiveAccess(bool karabinerElementsInstalled) {
  if (karabinerElementsInstalled) {
    return LocalizedMessage{"button_mapping.error.exclusive_access.karabiner", {}};
  }
  return LocalizedMessage{"button_mapping.error.exclusive_access", {}};
}
LocalizedMessage remoteReadFailed(std::int32_t openResult) {
  return LocalizedMessage{"button_mapping.error.remote_read_failed", {std::to_string(openResult)}};
}
LocalizedMessage deviceOpenFailed() {
  return LocalizedMessage{"button_mapping.error.device_open_failed", {}};
}
LocalizedMessage deviceReadFailed(std::int32_t openResult) {
  return LocalizedMessage{"button_mapping.error.device_read_failed", {std::to_string(openResult)}};
}
LocalizedMessage nativeMappingFailed() {
  return LocalizedMessage{"button_mapping.error.native_mapping_failed", {}};
}
LocalizedMessage connected() {
  return LocalizedMessage{"button_mapping.status.connected", {}};
}
LocalizedMessage connectedFallback() {
  return LocalizedMessage{"button_mapping.status.connected_fallback", {}};
}
LocalizedMessage connectedSystemActionsMayRemain() {
  return LocalizedMessage{"button_mapping.status.connected_system_actions_may_remain", {}};
}
LocalizedMessage disconnected() {
  return LocalizedMessage{"button_mapping.status.disconnected", {}};
}
LocalizedMessage permissionExpired() {
  return LocalizedMessage{"button_mapping.permission.system_expired", {}};
}

}  // namespace kestrune::hid_monitor_status
