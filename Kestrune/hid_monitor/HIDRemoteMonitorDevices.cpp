// The HID remote monitor's devices: which matched remote it may take, how it opens it (seized,
// monitored, or read through the manager alone), the probes it keeps open until a report shows
// which one is the remote, and what a removal undoes.

#include <algorithm>
#include <cctype>

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorStatus.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

using lumaro::platform::HidDevice;
using lumaro::platform::HidOpenMode;
using lumaro::platform::kHidExclusiveAccess;
using lumaro::platform::kHidSuccess;

namespace {

std::string deviceFlag(bool value) {
  return value ? "true" : "false";
}

// Open results are the HID layer's return codes, logged in the "io_return" domain.
std::string ioReturnFields(std::int32_t result, std::string_view prefix) {
  return logtext::errorFields("io_return", result, prefix);
}

}  // namespace

LocalizedMessage HIDRemoteMonitor::deviceOpenFailureMessage(std::int32_t result,
                                                            bool karabinerElementsInstalled) {
  if (result == kHidExclusiveAccess) {
    return hid_monitor_status::exclusiveAccess(karabinerElementsInstalled);
  }
  return hid_monitor_status::deviceReadFailed(result);
}

bool HIDRemoteMonitor::isKarabinerElementsRunning(
    const std::vector<std::string>& bundleIdentifiers) {
  return std::ranges::any_of(bundleIdentifiers, [](const std::string& identifier) {
    // Bundle identifiers are ASCII; other bytes are left as they are and match nothing.
    std::string lowered = identifier;
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered == "org.pqrs.karabiner-elements" ||
           lowered == "org.pqrs.karabiner-eventviewer" ||
           lowered.starts_with("org.pqrs.karabiner.");
  });
}

bool HIDRemoteMonitor::isKarabinerElementsRunning() const {
  return isKarabinerElementsRunning(services_.system.runningBundleIdentifiers());
}

bool HIDRemoteMonitor::karabinerInstalled() const {
  return services_.system.karabinerElementsInstalled();
}

void HIDRemoteMonitor::deviceDidMatchOnMain(std::int32_t result,
                                            const std::shared_ptr<HidDevice>& device) {
  if (result != kHidSuccess) {
    log("HID DEVICE rejected reason=match_error result=" + std::to_string(result));
    publishStatus(hid_monitor_status::deviceOpenFailed());
    return;
  }
  if (!device) {
    return;
  }
  const auto location = hidDeviceLocation(*device);
  if (!isLocationAllowed(location, allowedLocationIDs_)) {
    log("HID DEVICE rejected reason=unsafe_location has_location=" +
        deviceFlag(location.has_value()) +
        " allowlist_configured=" + deviceFlag(allowedLocationIDs_.has_value()));
    return;
  }
  const auto fingerprint = HIDRemoteMonitor::fingerprint(*device);
  const auto excluded = listener_->hidMonitorExcludedFingerprints(*this);
  const auto& target = dependencies_.targetFingerprint;
  std::string_view reason;
  if (!fingerprint) {
    reason = "fingerprint_unavailable";
  } else if (deviceFingerprint_) {
    reason = "active_device_exists";
  } else if (excluded.contains(*fingerprint)) {
    reason = "excluded_fingerprint";
  } else if (!target) {
    probeDevice(device);
    return;
  } else if (*fingerprint == *target) {
    if (backOnlyMode_) {
      probeDevice(device);
    } else {
      activateDevice(device, *target, false);
    }
    return;
  } else {
    reason = "target_mismatch";
  }
  log("HID DEVICE rejected reason=" + std::string(reason));
}

void HIDRemoteMonitor::probeDevice(const std::shared_ptr<HidDevice>& device) {
  if (std::ranges::find(probedDevices_, device) != probedDevices_.end()) {
    return;
  }
  const std::int32_t result = device->open(HidOpenMode::shared);
  if (result != kHidSuccess) {
    const bool karabiner = karabinerInstalled();
    publishStatus(deviceOpenFailureMessage(result, karabiner));
    if (result == kHidExclusiveAccess) {
      lumaro::writeLog("HID DEVICE PROBE BLOCKED reason=exclusive_access karabiner_installed=" +
                       deviceFlag(karabiner) + " monitor=" + std::to_string(result));
    }
    log("HID DEVICE PROBE FAILED monitor=" + std::to_string(result));
    return;
  }
  if (!prepareNativeKeyMapping()) {
    device->close();
    return;
  }
  registerDeviceReportCallbackIfNeeded(device);
  probedDevices_.push_back(device);
  log("HID DEVICE probing mode=monitored");
}

LocalizedMessage HIDRemoteMonitor::unseizedStatus() const {
  return dependencies_.eventSuppressor.isRunning()
             ? hid_monitor_status::connectedFallback()
             : hid_monitor_status::connectedSystemActionsMayRemain();
}

bool HIDRemoteMonitor::activateDevice(const std::shared_ptr<HidDevice>& device,
                                      const std::string& fingerprint, bool allowManagerFallback) {
  const std::int32_t seize = device->open(HidOpenMode::seized);
  if (seize == kHidSuccess) {
    if (!prepareNativeKeyMapping()) {
      device->close();
      return false;
    }
    registerDeviceReportCallbackIfNeeded(device);
    adoptDevice(device, fingerprint, true);
    publishStatus(hid_monitor_status::connected());
    lumaro::writeLog("HID CONNECTED mode=seized");
    return true;
  }
  const std::int32_t monitor = device->open(HidOpenMode::shared);
  const bool karabiner = karabinerInstalled();
  if (monitor == kHidExclusiveAccess) {
    publishStatus(deviceOpenFailureMessage(monitor, karabiner));
    lumaro::writeLog("HID DEVICE OPEN BLOCKED reason=exclusive_access karabiner_installed=" +
                     deviceFlag(karabiner) + " seize=" + std::to_string(seize) +
                     " monitor=" + std::to_string(monitor));
    return false;
  }
  if (monitor == kHidSuccess || allowManagerFallback) {
    if (!prepareNativeKeyMapping()) {
      if (monitor == kHidSuccess) {
        device->close();
      }
      return false;
    }
    if (monitor == kHidSuccess) {
      registerDeviceReportCallbackIfNeeded(device);
    }
    adoptDevice(device, fingerprint, false);
    publishStatus(unseizedStatus());
    if (monitor == kHidSuccess) {
      lumaro::writeLog("HID CONNECTED mode=monitored " + ioReturnFields(seize, "seize_error"));
    } else {
      // Not open: the manager's report callback alone reads the remote.
      lumaro::writeLog("HID CONNECTED mode=manager_report " + ioReturnFields(seize, "seize_error") +
                       " " + ioReturnFields(monitor, "monitor_error"));
    }
    return true;
  }
  publishStatus(hid_monitor_status::deviceReadFailed(monitor));
  lumaro::writeLog("HID DEVICE OPEN FAILED seize=" + std::to_string(seize) +
                   " monitor=" + std::to_string(monitor));
  return false;
}

bool HIDRemoteMonitor::prepareNativeKeyMapping() {
  nativeKeysNeutralized_ = false;
  refreshPrearmRouting();
  if (backOnlyMode_) {
    return true;
  }
  switch (services_.nativeKeys.prepare()) {
    case HIDNativeKeyPreparation::unavailable:
      return true;
    case HIDNativeKeyPreparation::verified:
      nativeKeysNeutralized_ = true;
      refreshPrearmRouting();
      return true;
    case HIDNativeKeyPreparation::notVerified:
      break;
  }
  publishStatus(hid_monitor_status::nativeMappingFailed());
  log("HID DEVICE rejected reason=native_mapping_not_verified");
  listener_->hidMonitorNativeMappingVerificationFailed();
  return false;
}

void HIDRemoteMonitor::adoptDevice(const std::shared_ptr<HidDevice>& device,
                                   const std::string& fingerprint, bool seized) {
  activeDevice_ = device;
  deviceFingerprint_ = fingerprint;
  refreshPrearmRouting();
  activeDeviceIsSeized_ = seized;
  refreshPrearmRouting();
}

bool HIDRemoteMonitor::promoteProbedDevice(const std::shared_ptr<HidDevice>& device,
                                           const std::string& fingerprint) {
  const auto found = std::ranges::find(probedDevices_, device);
  if (found == probedDevices_.end() || !prepareNativeKeyMapping()) {
    return false;
  }
  probedDevices_.erase(found);
  for (const auto& other : std::exchange(probedDevices_, {})) {
    unregisterDeviceReportCallback(other);
    other->close();
  }
  // Its shared open and its report callback stay as they are.
  adoptDevice(device, fingerprint, false);
  publishStatus(unseizedStatus());
  lumaro::writeLog("HID CONNECTED mode=probed");
  return true;
}

void HIDRemoteMonitor::deviceDidRemoveOnMain(const std::shared_ptr<HidDevice>& device) {
  if (!device) {
    return;
  }
  if (activeDevice_ == device) {
    unregisterDeviceReportCallback(device);
    device->close();
    activeDevice_.reset();
    deviceFingerprint_.reset();
    refreshPrearmRouting();
    resetInputState();
    nativeKeysNeutralized_ = false;
    refreshPrearmRouting();
    activeDeviceIsSeized_ = false;
    refreshPrearmRouting();
    // The native key mapping stays: the remote may come back.
    publishStatus(hid_monitor_status::disconnected());
    lumaro::writeLog("HID DISCONNECTED");
    return;
  }
  const auto found = std::ranges::find(probedDevices_, device);
  if (found != probedDevices_.end()) {
    probedDevices_.erase(found);
    unregisterDeviceReportCallback(device);
    device->close();
    log("HID DEVICE probe_removed");
  }
}

}  // namespace kestrune
