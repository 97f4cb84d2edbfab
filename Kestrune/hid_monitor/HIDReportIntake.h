#pragma once

// Everything of a HID monitor that the report thread touches, in one object: the plain
// callbacks the HID layer calls (with this object as their context), the registrations of the
// per-device report callbacks with their buffers and the identities the report thread checks,
// the deduplication cache, the prearm session and the clock; its diagnostic lines go to the log.
// A report is checked, stamped, deduplicated when its device has a callback of its own, may
// pre-arm the key suppressor, and is handed on to the receiver, one hand-off per report in
// callback order.
//
// Shared ownership: the monitor owns it, and each callback holds it for the length of the call,
// so a callback already inside it when the monitor goes keeps it alive; the intake shares its
// receiver, which is so kept alive for as long as the intake. Threads: the callbacks run on the
// loop the HID layer calls them on; registration and the prearm session's begin, end and refresh on
// the main queue. Locks: the registrations' lock and the cache's lock are never held together or
// with another; the session's lock comes before the suppressor's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/hid/HIDReportClock.h"
#include "Kestrune/hid/HIDReportDeduplicationCache.h"
#include "Kestrune/hid/HIDReportPathHealth.h"
#include "Kestrune/hid_monitor/HIDPrearmSession.h"
#include "Kestrune/hid_monitor/HIDReportRouting.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

class KeyboardEventSuppressor;

class HIDReportIntake final : public std::enable_shared_from_this<HIDReportIntake> {
 public:
  // One report that passed the checks, as it is handed on.
  struct Report {
    std::shared_ptr<lumaro::platform::HidDevice> sender;
    std::uint32_t reportID = 0;
    std::vector<std::uint8_t> data;
    std::uint64_t timestampNanoseconds = 0;
    HIDReportCallbackPath path = HIDReportCallbackPath::manager;
  };

  // Where the intake hands things on; called on the thread of the callback.
  class Receiver {
   public:
    virtual ~Receiver() = default;
    virtual void report(Report report) = 0;
    virtual void deviceMatched(std::int32_t result,
                               std::shared_ptr<lumaro::platform::HidDevice> device) = 0;
    virtual void deviceRemoved(std::shared_ptr<lumaro::platform::HidDevice> device) = 0;
    // The device path fell silent: its callback should be registered anew.
    virtual void deviceCallbackRecovery() = 0;
  };

  struct Dependencies {
    // The time base of report time stamps; must outlive the intake.
    const lumaro::platform::HidManagerSystem& hid;
    // Pre-armed from the report thread; must outlive the intake.
    KeyboardEventSuppressor& suppressor;
    // Read on the report thread for the time a report arrives; must outlive the intake.
    const lumaro::Clock& clock;
    // Required.
    std::shared_ptr<Receiver> receiver;
  };

  // Report buffers of per-device callbacks: at least this size, this size when unknown.
  static constexpr std::size_t kMinimumReportBufferLength = 64;
  static constexpr std::size_t kDefaultReportBufferLength = 4096;

  explicit HIDReportIntake(Dependencies dependencies);
  HIDReportIntake(const HIDReportIntake&) = delete;
  HIDReportIntake& operator=(const HIDReportIntake&) = delete;
  ~HIDReportIntake();

  // The HID layer's callbacks; the context is the intake. No context does nothing.
  static void managerReportCallback(void* context, std::int32_t result,
                                    const std::shared_ptr<lumaro::platform::HidDevice>& sender,
                                    lumaro::platform::HidReportType type, std::uint32_t reportID,
                                    const std::uint8_t* report, std::ptrdiff_t reportLength,
                                    std::uint64_t timeStamp);
  static void deviceReportCallback(void* context, std::int32_t result,
                                   const std::shared_ptr<lumaro::platform::HidDevice>& sender,
                                   lumaro::platform::HidReportType type, std::uint32_t reportID,
                                   const std::uint8_t* report, std::ptrdiff_t reportLength,
                                   std::uint64_t timeStamp);
  static void deviceMatchedCallback(void* context, std::int32_t result,
                                    lumaro::platform::HidManager* sender,
                                    const std::shared_ptr<lumaro::platform::HidDevice>& device);
  static void deviceRemovedCallback(void* context, std::int32_t result,
                                    lumaro::platform::HidManager* sender,
                                    const std::shared_ptr<lumaro::platform::HidDevice>& device);

  // One report as a callback receives it.
  void process(std::int32_t result, const std::shared_ptr<lumaro::platform::HidDevice>& sender,
               std::uint32_t reportID, const std::uint8_t* report, std::ptrdiff_t reportLength,
               std::uint64_t timeStamp, HIDReportCallbackPath path);

  HIDPrearmSession<PrearmRouting>& prearmSession() { return prearmSession_; }

  // Gives the device a callback of its own over a new buffer of the size it reports, on the loop
  // `chooseLoop` answers (asked only for a device not registered yet). False when it already had
  // one.
  bool registerDevice(const std::shared_ptr<lumaro::platform::HidDevice>& device,
                      const std::function<lumaro::platform::HidRunLoop()>& chooseLoop);
  // Clears the device's callback and unschedules it from `loop`; its buffer is retired, not
  // freed. False when it had no callback.
  bool unregisterDevice(const std::shared_ptr<lumaro::platform::HidDevice>& device,
                        const std::optional<lumaro::platform::HidRunLoop>& loop);
  void unregisterAllDevices(const std::optional<lumaro::platform::HidRunLoop>& loop);
  // Frees the retired buffers: only once no loop can be inside a callback over them.
  void releaseRetiredBuffers();
  // Keeps the retired buffers allocated for good: for a report thread that could not be joined
  // and may still write into them.
  void abandonRetiredBuffers();

  // Whether the device has a callback of its own; any thread.
  bool isRegistered(std::uintptr_t deviceIdentity) const;
  // The size of the device's report buffer while it is registered.
  std::optional<std::size_t> bufferLength(std::uintptr_t deviceIdentity) const;
  std::size_t retiredBufferCount() const;

 private:
  struct Registration {
    std::shared_ptr<lumaro::platform::HidDevice> device;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t length = 0;
  };
  struct RetiredBuffer {
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t length = 0;
  };

  static std::size_t reportBufferLength(const lumaro::platform::HidDevice& device);
  void reject(std::string_view reason, std::int32_t result, std::ptrdiff_t bytes,
              HIDReportCallbackPath path) const;
  // Counts a report of a device with its own callback toward its path's health and logs what
  // that health says.
  void recordPathReport(HIDReportCallbackPath path, bool duplicate, std::uint64_t now);
  void prearmManagedNativeEvents(const lumaro::platform::HidDevice& sender, std::uint32_t reportID,
                                 const std::vector<std::uint8_t>& data);

  Dependencies dependencies_;
  HIDReportClock clock_;

  mutable std::mutex deviceReportLock_;
  std::vector<Registration> registrations_;
  std::set<std::uintptr_t> registeredDevices_;
  std::vector<RetiredBuffer> retiredBuffers_;

  std::mutex deduplicationLock_;
  HIDReportDeduplicationCache deduplicationCache_;

  HIDPrearmSession<PrearmRouting> prearmSession_;

  // Only the thread that delivers reports touches it.
  HIDReportPathHealth pathHealth_;
};

}  // namespace kestrune
