#include "Kestrune/hid_monitor/HIDReportRouting.h"

#include <limits>

namespace kestrune {

std::optional<std::uint32_t> hidDeviceLocation(const lumaro::platform::HidDevice& device) {
  const auto location = device.properties().number("LocationID");
  if (!location) {
    return std::nullopt;
  }
  // The layer's number read as a 32-bit unsigned value, as the system reads it.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*location) &
                                    std::numeric_limits<std::uint32_t>::max());
}

bool isLocationAllowed(std::optional<std::uint32_t> locationID,
                       const std::optional<std::set<std::uint32_t>>& allowedLocationIDs) {
  if (!allowedLocationIDs) {
    return true;
  }
  if (!locationID || allowedLocationIDs->empty()) {
    return false;
  }
  return allowedLocationIDs->contains(*locationID);
}

HIDReportRoutingDecision routeHIDReport(const std::optional<std::string>& deviceFingerprint,
                                        const std::optional<std::string>& activeFingerprint,
                                        const std::optional<std::string>& targetFingerprint,
                                        const std::set<std::string>& excludedFingerprints) {
  if (!deviceFingerprint) {
    return HIDReportRoutingRejected{"fingerprint_unavailable"};
  }
  if (activeFingerprint) {
    if (*deviceFingerprint == *activeFingerprint) {
      return HIDReportRoutingAccepted{*activeFingerprint};
    }
    return HIDReportRoutingRejected{"active_fingerprint_mismatch"};
  }
  if (excludedFingerprints.contains(*deviceFingerprint)) {
    return HIDReportRoutingRejected{"excluded_fingerprint"};
  }
  if (!targetFingerprint) {
    return HIDReportRoutingAccepted{*deviceFingerprint};
  }
  if (*deviceFingerprint == *targetFingerprint) {
    return HIDReportRoutingAccepted{*targetFingerprint};
  }
  return HIDReportRoutingRejected{"target_fingerprint_mismatch"};
}

}  // namespace kestrune
