#pragma once

// The host's HID manager: a manager matches devices against a property dictionary and calls its
// matched, removed and input-report callbacks on the loop it is scheduled on; a matched device
// opens shared or seized and can have an input-report callback of its own, over a buffer its
// caller owns, on a loop of its own. Callbacks are plain functions with a caller's context, as
// the system's HID layer calls them: they must not throw. Open and close answer the layer's
// signed 32-bit return codes. Backends: SimHidManagerSystem, HidrawHidManagerSystem.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/hid_devices/HidDeviceLister.h"
#include "Platform/hid_manager/HidRunLoop.h"

namespace lumaro::platform {

// Return codes of the HID layer, in the system's own numbering.
inline constexpr std::int32_t kHidSuccess = 0;
inline constexpr std::int32_t kHidGeneralError = static_cast<std::int32_t>(0xE00002BCU);
inline constexpr std::int32_t kHidNoDevice = static_cast<std::int32_t>(0xE00002C0U);
// Another client holds the device exclusively (-536870203).
inline constexpr std::int32_t kHidExclusiveAccess = static_cast<std::int32_t>(0xE00002C5U);
inline constexpr std::int32_t kHidNotPermitted = static_cast<std::int32_t>(0xE00002E2U);
// The device cannot do it now (-536870187).
inline constexpr std::int32_t kHidBusy = static_cast<std::int32_t>(0xE00002D5U);

// How a device or manager is opened: shared with other clients, or seized exclusively.
enum class HidOpenMode : std::uint32_t { shared = 0, seized = 1 };

enum class HidReportType : std::uint32_t { input = 0, output = 1, feature = 2 };

// Whether this process may listen to input devices (Input Monitoring), in the system's own
// numbering: the user may not have been asked yet.
enum class HidListenAccess : std::uint32_t { granted = 0, denied = 1, unknown = 2 };

// Converts the layer's report time stamps to nanoseconds: nanoseconds = ticks × numerator ÷
// denominator.
struct HidTimeBase {
  std::uint32_t numerator = 1;
  std::uint32_t denominator = 1;

  friend bool operator==(const HidTimeBase&, const HidTimeBase&) = default;
};

class HidDevice;
class HidManager;

// A device matched or removed; `sender` is the manager.
using HidDeviceCallback = void (*)(void* context, std::int32_t result, HidManager* sender,
                                   const std::shared_ptr<HidDevice>& device);
// One report of `sender` (none when the layer lost track of it); the bytes stay valid only for
// the call. A per-device callback receives them in the buffer registered with it.
using HidReportCallback = void (*)(void* context, std::int32_t result,
                                   const std::shared_ptr<HidDevice>& sender, HidReportType type,
                                   std::uint32_t reportID, const std::uint8_t* report,
                                   std::ptrdiff_t reportLength, std::uint64_t timeStamp);

// One device as the manager matched it. Shared: the manager, its callbacks and their users
// hold the same device. Main queue, except identity() and properties() (any thread).
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // Stable while the device object lives; what tells two callback senders apart.
  std::uintptr_t identity() const { return reinterpret_cast<std::uintptr_t>(this); }
  // "LocationID", "MaxInputReportSize", "PhysicalDeviceUniqueID", "SerialNumber", ...
  virtual const HidDeviceProperties& properties() const = 0;

  virtual std::int32_t open(HidOpenMode mode) = 0;
  // Always without options.
  virtual std::int32_t close() = 0;

  // Reports of this device are read into `buffer` (at most `length` bytes) and handed to the
  // callback on the device's loop. A null callback clears the registration; the buffer must
  // stay valid until the loop that ran the callback can no longer be inside it.
  virtual void registerInputReportCallback(std::uint8_t* buffer, std::size_t length,
                                           HidReportCallback callback, void* context) = 0;
  virtual void schedule(const HidRunLoop& loop) = 0;
  virtual void unschedule(const HidRunLoop& loop) = 0;
};

// A manager of the devices that match its dictionary. Main queue; its callbacks run on the loop
// it is scheduled on, and never after it was closed, unscheduled or destroyed.
class HidManager {
 public:
  virtual ~HidManager() = default;

  // Devices whose properties hold every entry of `matching` ("VendorID", "ProductID"); an empty
  // dictionary matches every device.
  virtual void setDeviceMatching(HidDeviceProperties matching) = 0;
  virtual void registerDeviceMatchingCallback(HidDeviceCallback callback, void* context) = 0;
  virtual void registerDeviceRemovalCallback(HidDeviceCallback callback, void* context) = 0;
  virtual void registerInputReportCallback(HidReportCallback callback, void* context) = 0;
  virtual void schedule(const HidRunLoop& loop) = 0;
  virtual void unschedule(const HidRunLoop& loop) = 0;
  // Starts matching: every device already present is reported matched, later ones as they come.
  virtual std::int32_t open(HidOpenMode mode) = 0;
  virtual std::int32_t close() = 0;
};

// The HID layer as a whole.
class HidManagerSystem {
 public:
  virtual ~HidManagerSystem() = default;

  // Whether this process may listen to input devices (Input Monitoring). Any thread.
  virtual HidListenAccess listenAccess() const = 0;
  // True exactly when listen access is granted. Any thread.
  bool checkListenAccess() const { return listenAccess() == HidListenAccess::granted; }
  // Asks the user to grant listen access: the system shows its prompt when it has not answered
  // yet, and answers whether access is granted now. Main queue.
  virtual bool requestListenAccess() = 0;
  // Whether devices can have input-report callbacks of their own (the system's layer has them
  // from version 27.0 on). Any thread.
  virtual bool supportsDeviceReportCallbacks() const = 0;
  // The unit of report time stamps. Any thread.
  virtual HidTimeBase timeBase() const = 0;
  // A new manager, closed, unscheduled, matching every device. Main queue.
  virtual std::unique_ptr<HidManager> createManager() = 0;
};

}  // namespace lumaro::platform
