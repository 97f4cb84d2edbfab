#pragma once

// Which remote a HID monitor may serve: the device's location against the monitor's allow-list,
// and its fingerprint against the fingerprint it already serves, the fingerprints bound to other
// profiles and the one it is bound to. Pure; any thread.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

// The routing snapshot the report thread acts on, kept in the monitor's prearm session.
struct PrearmRouting {
  bool enabled = false;
  std::optional<std::string> activeFingerprint;
  std::optional<std::string> targetFingerprint;
  std::set<std::string> excludedFingerprints;
  std::optional<std::set<std::uint32_t>> allowedLocationIDs;
  bool deviceSeized = false;
  bool nativeKeysNeutralized = false;
  bool permissionsGranted = false;

  friend bool operator==(const PrearmRouting&, const PrearmRouting&) = default;
};

struct HIDReportRoutingAccepted {
  std::string fingerprint;
  friend bool operator==(const HIDReportRoutingAccepted&,
                         const HIDReportRoutingAccepted&) = default;
};
struct HIDReportRoutingRejected {
  std::string_view reason;
  friend bool operator==(const HIDReportRoutingRejected&,
                         const HIDReportRoutingRejected&) = default;
};
using HIDReportRoutingDecision = std::variant<HIDReportRoutingAccepted, HIDReportRoutingRejected>;

// The device's "LocationID" as an unsigned 32-bit number; absent when missing or not a number.
std::optional<std::uint32_t> hidDeviceLocation(const lumaro::platform::HidDevice& device);

// No allow-list allows everything; a present one allows only the locations it lists.
bool isLocationAllowed(std::optional<std::uint32_t> locationID,
                       const std::optional<std::set<std::uint32_t>>& allowedLocationIDs);

// A report of a device with this fingerprint may serve the monitor: the fingerprint it already
// serves decides alone; otherwise an excluded fingerprint is refused, and a bound monitor takes
// only its target.
HIDReportRoutingDecision routeHIDReport(const std::optional<std::string>& deviceFingerprint,
                                        const std::optional<std::string>& activeFingerprint,
                                        const std::optional<std::string>& targetFingerprint,
                                        const std::set<std::string>& excludedFingerprints);

}  // namespace kestrune
