#pragma once

// The statuses a HID remote monitor publishes: localisation keys beginning "button_mapping.",
// with the open result as text where the message carries one. Pure; any thread.

#include <cstdint>

#include "Kestrune/localization/LocalizedMessage.h"

namespace kestrune::hid_monitor_status {

LocalizedMessage disabled();
LocalizedMessage systemManaged();
LocalizedMessage inputMonitoringRequired();
LocalizedMessage accessibilityRequired();
LocalizedMessage powerSuppressionFailed();
LocalizedMessage waitingForDevice();
// Another client holds the remote or the manager exclusively; the Karabiner-Elements text when
// it is installed.
LocalizedMessage exclusiveAccess(bool karabinerElementsInstalled);
// The manager did not open, for another reason than exclusive access.
LocalizedMessage remoteReadFailed(std::int32_t openResult);
LocalizedMessage deviceOpenFailed();
LocalizedMessage deviceReadFailed(std::int32_t openResult);
LocalizedMessage nativeMappingFailed();
LocalizedMessage connected();
LocalizedMessage connectedFallback();
LocalizedMessage connectedSystemActionsMayRemain();
LocalizedMessage disconnected();
LocalizedMessage permissionExpired();

}  // namespace kestrune::hid_monitor_status
