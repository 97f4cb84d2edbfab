#include "Kestrune/hid_monitor/HIDReportIntake.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteHIDReportParser.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"

namespace kestrune {

using lumaro::platform::HidDevice;
using lumaro::platform::HidRunLoop;

namespace {

// The native events of the buttons whose key events overtake the main queue's handling.
std::set<RemoteNativeEvent> intakeOvertakingNativeEvents(const std::set<std::uint16_t>& usages) {
  std::set<RemoteNativeEvent> events;
  for (RemoteButton button : buttons(usages)) {
    if (button == RemoteButton::tv || button == RemoteButton::volumeUp ||
        button == RemoteButton::volumeDown) {
      events.merge(nativeEvents(button));
    }
  }
  return events;
}

template <class... Handlers>
struct IntakePathEventVisitor : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
IntakePathEventVisitor(Handlers...) -> IntakePathEventVisitor<Handlers...>;

// Holds the intake behind a callback's context for the length of the call.
std::shared_ptr<HIDReportIntake> intakeFromContext(void* context) {
  if (context == nullptr) {
    return nullptr;
  }
  return static_cast<HIDReportIntake*>(context)->weak_from_this().lock();
}

}  // namespace

HIDReportIntake::HIDReportIntake(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), clock_(dependencies_.hid) {}

HIDReportIntake::~HIDReportIntake() = default;

void HIDReportIntake::managerReportCallback(void* context, std::int32_t result,
                                            const std::shared_ptr<HidDevice>& sender,
                                            lumaro::platform::HidReportType, std::uint32_t reportID,
                                            const std::uint8_t* report, std::ptrdiff_t reportLength,
                                            std::uint64_t timeStamp) {
  if (auto intake = intakeFromContext(context)) {
    intake->process(result, sender, reportID, report, reportLength, timeStamp,
                    HIDReportCallbackPath::manager);
  }
}

void HIDReportIntake::deviceReportCallback(void* context, std::int32_t result,
                                           const std::shared_ptr<HidDevice>& sender,
                                           lumaro::platform::HidReportType, std::uint32_t reportID,
                                           const std::uint8_t* report, std::ptrdiff_t reportLength,
                                           std::uint64_t timeStamp) {
  if (auto intake = intakeFromContext(context)) {
    intake->process(result, sender, reportID, report, reportLength, timeStamp,
                    HIDReportCallbackPath::device);
  }
}

void HIDReportIntake::deviceMatchedCallback(void* context, std::int32_t result,
                                            lumaro::platform::HidManager*,
                                            const std::shared_ptr<HidDevice>& device) {
  if (auto intake = intakeFromContext(context)) {
    intake->dependencies_.receiver->deviceMatched(result, device);
  }
}

void HIDReportIntake::deviceRemovedCallback(void* context, std::int32_t,
                                            lumaro::platform::HidManager*,
                                            const std::shared_ptr<HidDevice>& device) {
  if (auto intake = intakeFromContext(context)) {
    intake->dependencies_.receiver->deviceRemoved(device);
  }
}

void HIDReportIntake::reject(std::string_view reason, std::int32_t result, std::ptrdiff_t bytes,
                             HIDReportCallbackPath path) const {
  lumaro::writeLog("HID REPORT callback_rejected reason=" + std::string(reason) +
                   " result=" + std::to_string(result) +
                   " bytes=" + std::to_string(std::max<std::ptrdiff_t>(bytes, 0)) +
                   " path=" + std::string(lumaro::toRaw(path)));
}

void HIDReportIntake::process(std::int32_t result, const std::shared_ptr<HidDevice>& sender,
                              std::uint32_t reportID, const std::uint8_t* report,
                              std::ptrdiff_t reportLength, std::uint64_t timeStamp,
                              HIDReportCallbackPath path) {
  if (result != lumaro::platform::kHidSuccess) {
    reject("io_error", result, reportLength, path);
    return;
  }
  if (!sender) {
    reject("missing_sender", result, reportLength, path);
    return;
  }
  if (reportLength <= 0 || report == nullptr) {
    reject("empty_report", result, 0, path);
    return;
  }

  std::vector<std::uint8_t> data(report, report + reportLength);
  const std::uint64_t timestamp = clock_.uptimeNanoseconds(timeStamp);
  // Duplicates are measured on the monitor's clock at arrival: the two paths of one report
  // carry the same time stamp, but a stamp says nothing of when the copy arrived.
  const std::uint64_t now = HIDReportClock::nanosecondsOf(dependencies_.clock.uptime());

  const bool registered = isRegistered(sender->identity());
  if (path != HIDReportCallbackPath::simulated && registered) {
    bool duplicate = false;
    {
      std::lock_guard guard(deduplicationLock_);
      duplicate = deduplicationCache_.shouldDrop({sender->identity(), reportID, data}, now);
    }
    recordPathReport(path, duplicate, now);
    if (duplicate) {
      return;
    }
  }

  prearmManagedNativeEvents(*sender, reportID, data);

  dependencies_.receiver->report(Report{sender, reportID, std::move(data), timestamp, path});
}

void HIDReportIntake::recordPathReport(HIDReportCallbackPath path, bool duplicate,
                                       std::uint64_t now) {
  // The device callback is only registered anew where devices have callbacks of their own.
  const bool recoveryEnabled = dependencies_.hid.supportsDeviceReportCallbacks();
  const auto events = pathHealth_.record(path, duplicate, now, recoveryEnabled);
  auto write = [](std::string line) { lumaro::writeLog(std::move(line)); };
  for (const auto& event : events) {
    std::visit(
        IntakePathEventVisitor{
            [&](const hid_path_event::Window& closed) {
              const HIDReportPathWindow& w = closed.window;
              write("HID REPORT PATH WINDOW window_ms=" + std::to_string(w.windowMilliseconds) +
                    " device_reports=" + std::to_string(w.deviceReports) +
                    " manager_reports=" + std::to_string(w.managerReports) +
                    " duplicates=" + std::to_string(w.duplicateReports) +
                    " manager_fallback=" + std::to_string(w.fallbackReports) +
                    " device_healthy=" + (w.deviceReports >= 1 ? "true" : "false"));
            },
            [&](const hid_path_event::RecoveryCandidate& candidate) {
              write("HID REPORT PATH watchdog result=candidate reason=device_silent attempt=" +
                    std::to_string(candidate.attempt) +
                    " manager_reports=" + std::to_string(candidate.managerReports));
              dependencies_.receiver->deviceCallbackRecovery();
            },
            [&](const hid_path_event::RecoveryExhausted& exhausted) {
              write("HID REPORT PATH watchdog result=exhausted reason=device_silent attempts=" +
                    std::to_string(exhausted.attempts));
            },
            [&](const hid_path_event::DeviceDeliveryConfirmed&) {
              write("HID REPORT PATH device_delivery=confirmed");
            },
            [&](const hid_path_event::DeviceDeliveryRecovered&) {
              write("HID REPORT PATH device_delivery=recovered");
            },
            [&](const hid_path_event::ManagerFallback&) {
              write("HID REPORT PATH fallback=manager reason=device_silent");
            },
        },
        event);
  }
}

void HIDReportIntake::prearmManagedNativeEvents(const HidDevice& sender, std::uint32_t reportID,
                                                const std::vector<std::uint8_t>& data) {
  if (!dependencies_.suppressor.prearmEnabled()) {
    return;
  }
  const auto ticket = prearmSession_.current();
  if (!ticket || !ticket->payload.enabled) {
    return;
  }
  const PrearmRouting& routing = ticket->payload;
  const auto usages = RemoteHIDReportParser::usages(reportID, std::span(data));
  if (!usages) {
    return;
  }
  // A seized remote whose native keys are neutralised sends the system nothing to swallow.
  if (routing.deviceSeized && routing.nativeKeysNeutralized) {
    return;
  }
  const auto events = intakeOvertakingNativeEvents(*usages);
  if (events.empty()) {
    return;
  }
  if (!isLocationAllowed(hidDeviceLocation(sender), routing.allowedLocationIDs)) {
    return;
  }
  const auto decision =
      routeHIDReport(hidRemoteFingerprint(sender.properties()), routing.activeFingerprint,
                     routing.targetFingerprint, routing.excludedFingerprints);
  if (!std::holds_alternative<HIDReportRoutingAccepted>(decision) || !routing.permissionsGranted) {
    return;
  }
  // Under the session's lock: a stop or restart since the ticket was taken arms nothing.
  prearmSession_.performIfCurrent(*ticket, [&] { dependencies_.suppressor.prearm(events); });
}

std::size_t HIDReportIntake::reportBufferLength(const HidDevice& device) {
  const auto reported = device.properties().number("MaxInputReportSize");
  if (!reported) {
    return kDefaultReportBufferLength;
  }
  if (*reported <= static_cast<std::int64_t>(kMinimumReportBufferLength)) {
    return kMinimumReportBufferLength;
  }
  return static_cast<std::size_t>(*reported);
}

bool HIDReportIntake::registerDevice(const std::shared_ptr<HidDevice>& device,
                                     const std::function<HidRunLoop()>& chooseLoop) {
  // The lock stays held while the callback is registered and scheduled, so the report thread
  // never sees the identity without the registration behind it.
  std::lock_guard guard(deviceReportLock_);
  if (!registeredDevices_.insert(device->identity()).second) {
    return false;
  }
  const HidRunLoop loop = chooseLoop();
  const std::size_t length = reportBufferLength(*device);
  auto buffer = std::make_unique<std::uint8_t[]>(length);  // zero-filled
  device->registerInputReportCallback(buffer.get(), length, &HIDReportIntake::deviceReportCallback,
                                      this);
  device->schedule(loop);
  registrations_.push_back({device, std::move(buffer), length});
  return true;
}

bool HIDReportIntake::unregisterDevice(const std::shared_ptr<HidDevice>& device,
                                       const std::optional<HidRunLoop>& loop) {
  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  {
    std::lock_guard guard(deviceReportLock_);
    const auto found = std::ranges::find_if(
        registrations_, [&](const Registration& entry) { return entry.device == device; });
    if (found == registrations_.end()) {
      return false;
    }
    buffer = found->buffer.get();
    length = found->length;
  }
  // Without the lock: a report callback waiting for it must not hold up the HID layer here.
  device->registerInputReportCallback(buffer, length, nullptr, nullptr);
  if (loop) {
    device->unschedule(*loop);
  }
  std::lock_guard guard(deviceReportLock_);
  const auto found = std::ranges::find_if(
      registrations_, [&](const Registration& entry) { return entry.device == device; });
  if (found != registrations_.end()) {
    retiredBuffers_.push_back({std::move(found->buffer), found->length});
    registrations_.erase(found);
  }
  registeredDevices_.erase(device->identity());
  return true;
}

void HIDReportIntake::unregisterAllDevices(const std::optional<HidRunLoop>& loop) {
  std::vector<Registration> taken;
  {
    std::lock_guard guard(deviceReportLock_);
    taken = std::exchange(registrations_, {});
  }
  for (const Registration& entry : taken) {
    entry.device->registerInputReportCallback(entry.buffer.get(), entry.length, nullptr, nullptr);
    if (loop) {
      entry.device->unschedule(*loop);
    }
  }
  std::lock_guard guard(deviceReportLock_);
  for (Registration& entry : taken) {
    registeredDevices_.erase(entry.device->identity());
    retiredBuffers_.push_back({std::move(entry.buffer), entry.length});
  }
}

void HIDReportIntake::releaseRetiredBuffers() {
  std::vector<RetiredBuffer> taken;
  {
    std::lock_guard guard(deviceReportLock_);
    taken = std::exchange(retiredBuffers_, {});
  }
  // Freed here, without the lock.
}

void HIDReportIntake::abandonRetiredBuffers() {
  std::vector<RetiredBuffer> taken;
  {
    std::lock_guard guard(deviceReportLock_);
    taken = std::exchange(retiredBuffers_, {});
  }
  // Kept for the rest of the process: a thread that outlived its join may still write into
  // them. Rare (a report thread stuck past its wait) and bounded by the buffers of one run.
  static std::mutex abandonedLock;
  static std::vector<RetiredBuffer> abandoned;
  std::lock_guard guard(abandonedLock);
  for (RetiredBuffer& retired : taken) {
    abandoned.push_back(std::move(retired));
  }
}

bool HIDReportIntake::isRegistered(std::uintptr_t deviceIdentity) const {
  std::lock_guard guard(deviceReportLock_);
  return registeredDevices_.contains(deviceIdentity);
}

std::optional<std::size_t> HIDReportIntake::bufferLength(std::uintptr_t deviceIdentity) const {
  std::lock_guard guard(deviceReportLock_);
  for (const Registration& entry : registrations_) {
    if (entry.device->identity() == deviceIdentity) {
      return entry.length;
    }
  }
  return std::nullopt;
}

std::size_t HIDReportIntake::retiredBufferCount() const {
  std::lock_guard guard(deviceReportLock_);
  return retiredBuffers_.size();
}

}  // namespace kestrune
