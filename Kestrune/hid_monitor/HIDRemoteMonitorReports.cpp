// The HID remote monitor's handling of one report on the main queue: whether it runs and maps,
// whether the sending device may serve it, the adoption of an unidentified remote on its first
// report with a known button, the permission check, and the hand-over of the usages down to the
// button state machine or the back-only path.

#include <span>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Kestrune/remote_buttons/RemoteHIDReportParser.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

using lumaro::platform::HidDevice;

namespace {

constexpr std::uint16_t kReportBackUsage = 0xF1;

std::string reportFlag(bool value) {
  return value ? "true" : "false";
}

std::string reportSize(std::uint32_t reportID, const std::vector<std::uint8_t>& data) {
  return "id=" + std::to_string(reportID) + " bytes=" + std::to_string(data.size());
}

}  // namespace

void HIDRemoteMonitor::handleReportOnMain(const std::shared_ptr<HidDevice>& sender,
                                          std::uint32_t reportID,
                                          const std::vector<std::uint8_t>& data,
                                          std::uint64_t timestampNanoseconds,
                                          HIDReportCallbackPath path) {
  const std::string pathField = " path=" + std::string(lumaro::toRaw(path));
  if (!manager_) {
    log("HID REPORT rejected reason=monitor_inactive" + pathField);
    return;
  }
  if (!dependencies_.preferences.customMappingEnabled.get() && !backOnlyMode_) {
    log("HID REPORT rejected reason=mapping_disabled" + pathField);
    return;
  }
  if (!sender) {
    return;
  }
  const auto location = hidDeviceLocation(*sender);
  if (!isLocationAllowed(location, allowedLocationIDs_)) {
    log("HID REPORT rejected reason=unsafe_location report_id=" + std::to_string(reportID) +
        " bytes=" + std::to_string(data.size()) +
        " has_location=" + reportFlag(location.has_value()) +
        " allowlist_configured=" + reportFlag(allowedLocationIDs_.has_value()) + pathField);
    return;
  }
  const auto decision =
      routeHIDReport(fingerprint(*sender), deviceFingerprint_, dependencies_.targetFingerprint,
                     listener_->hidMonitorExcludedFingerprints(*this));
  if (const auto* rejected = std::get_if<HIDReportRoutingRejected>(&decision)) {
    log("HID REPORT rejected reason=" + std::string(rejected->reason) + pathField);
    return;
  }
  const std::string accepted = std::get<HIDReportRoutingAccepted>(decision).fingerprint;

  std::optional<std::set<std::uint16_t>> usages;
  if (!deviceFingerprint_ && !dependencies_.targetFingerprint) {
    usages = parsedUsages(reportID, data, "device", path);
    if (!usages) {
      return;
    }
    if (buttons(*usages).empty()) {
      log("HID REPORT deferred reason=discovery_no_known_button source=device " +
          reportSize(reportID, data) + " usage_count=" + std::to_string(usages->size()) +
          pathField);
      return;
    }
  }
  if (!activeDevice_ && !promoteProbedDevice(sender, accepted) &&
      !activateDevice(sender, accepted, true)) {
    log("HID REPORT rejected reason=device_activation_failed" + pathField);
    return;
  }
  if (!services_.system.runtimePermissions()) {
    log("HID REPORT rejected reason=runtime_permission_revoked" + pathField);
    releaseForRevokedPermissions();
    return;
  }
  if (!usages) {
    usages = RemoteHIDReportParser::usages(reportID, std::span(data));
    if (!usages) {
      log("HID REPORT rejected reason=parse_failed source=device " + reportSize(reportID, data) +
          pathField);
      return;
    }
  }
  processParsedReport(reportID, data, "device", *usages, timestampNanoseconds, path);
}

std::optional<std::set<std::uint16_t>> HIDRemoteMonitor::parsedUsages(
    std::uint32_t reportID, const std::vector<std::uint8_t>& data, std::string_view source,
    HIDReportCallbackPath path) const {
  auto usages = RemoteHIDReportParser::usages(reportID, std::span(data));
  if (!usages) {
    log("HID REPORT rejected reason=parse_failed source=" + std::string(source) + " " +
        reportSize(reportID, data) + " path=" + std::string(lumaro::toRaw(path)));
  }
  return usages;
}

void HIDRemoteMonitor::processParsedReport(std::uint32_t reportID,
                                           const std::vector<std::uint8_t>& data,
                                           std::string_view source,
                                           const std::set<std::uint16_t>& usages,
                                           std::uint64_t timestampNanoseconds,
                                           HIDReportCallbackPath path) {
  if (!backOnlyMode_) {
    // Keys whose native events overtake the main queue are armed here; the state machine arms
    // the others.
    for (std::uint16_t usage : usages) {
      if (buttons_.activeUsages.contains(usage)) {
        continue;
      }
      const auto mapped = usageMap().find(usage);
      if (mapped == usageMap().end()) {
        continue;
      }
      const RemoteButton button = mapped->second;
      if ((button == RemoteButton::volumeUp || button == RemoteButton::volumeDown ||
           button == RemoteButton::tv) &&
          shouldArmNativeEvent(button)) {
        arm(button, RemoteEventEdge::down);
      }
    }
  }
  log("HID REPORT accepted source=" + std::string(source) + " " + reportSize(reportID, data) +
      " usage_count=" + std::to_string(usages.size()) + " buttons=" + buttonList(usages) +
      " path=" + std::string(lumaro::toRaw(path)));
  if (backOnlyMode_) {
    std::set<std::uint16_t> back;
    if (usages.contains(kReportBackUsage)) {
      back.insert(kReportBackUsage);
    }
    processBackOnly(back);
    return;
  }
  process(usages, timestampNanoseconds);
}

void HIDRemoteMonitor::processBackOnly(const std::set<std::uint16_t>& usages) {
  const bool backNewlyDown =
      usages.contains(kReportBackUsage) && !buttons_.activeUsages.contains(kReportBackUsage);
  buttons_.activeUsages = usages;
  listener_->hidMonitorActiveButtonsDidChange(dependencies_.profileID, buttons(usages));
  if (!backNewlyDown) {
    return;
  }
  ConfiguredButtonAction deleteBackward;
  deleteBackward.action = ButtonAction::deleteBackward;
  const bool performed = services_.actions.performAction(
      RemoteButton::back, ButtonTrigger::singleClick, deleteBackward);
  if (performed) {
    lumaro::writeLog(
        "HID BUTTON button=back trigger=singleClick action=deleteBackward "
        "path=back_only");
  } else {
    log("HID ACTION failed button=back trigger=singleClick action=deleteBackward path=back_only "
        "monitor_retained=true");
  }
}

}  // namespace kestrune
