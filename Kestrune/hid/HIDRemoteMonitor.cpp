#include "Kestrune/hid/HIDRemoteMonitor.h"

#include "Kestrune/hid/HIDRemoteMonitorStatus.h"

namespace kestrune {

HIDRemoteMonitor::HIDRemoteMonitor(Dependencies dependencies, HIDRemoteMonitorHooks hooks,
                                   HIDReportRunLoop::ThreadHooks reportThreadHooks)
    : dependencies_(std::move(dependencies)),
      hooks_(std::move(hooks)),
      reportRunLoop_(std::move(reportThreadHooks)),
      status_(hid_monitor_status::disabled()) {}

HIDRemoteMonitor::~HIDRemoteMonitor() = default;

RemoteButtonInteractionController& HIDRemoteMonitor::buttonInteractions() {
  if (!buttonInteractions_) {
    buttonInteractions_ = std::make_unique<RemoteButtonInteractionController>(
        dependencies_.scheduler, dependencies_.newIdentifier);
  }
  return *buttonInteractions_;
}

void HIDRemoteMonitor::publishStatus(LocalizedMessage status) {
  status_ = std::move(status);
  if (callbacks_.onStatus) {
    callbacks_.onStatus(status_);
  }
}

}  // namespace kestrune
