#pragma once

// A scripted HID layer: tests attach and remove remotes (which also come and go in the given
// SimHidDeviceLister), send their reports, script match and open results and the host's
// capabilities. A report reaches every open manager that matched its device, on the manager's
// loop, and, when the device has a callback of its own, the device's callback too: written into
// the registered buffer when the device's loop runs it, so a buffer freed too early is a
// use-after-free that AddressSanitizer reports. Delivery re-checks on the loop that the manager
// or device registration still stands, so nothing arrives after close, unschedule or
// unregistration. Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/hid_manager/HidManager.h"

namespace lumaro::platform {

class SimHidDeviceLister;

class SimHidManagerSystem final : public HidManagerSystem {
 public:
  // The lister must outlive the system.
  explicit SimHidManagerSystem(SimHidDeviceLister& lister);
  ~SimHidManagerSystem() override;

  HidListenAccess listenAccess() const override;
  // Counts the request; grants nothing by itself.
  bool requestListenAccess() override;
  bool supportsDeviceReportCallbacks() const override;
  HidTimeBase timeBase() const override;
  std::unique_ptr<HidManager> createManager() override;

  // Granted or denied.
  void setListenAccess(bool granted);
  void setListenAccess(HidListenAccess access);
  void setDeviceReportCallbacksSupported(bool supported);
  void setTimeBase(HidTimeBase timeBase);
  // How many times listen access was requested.
  int listenAccessRequestCount() const;

  // A device appears; open managers that match it are told on their loops.
  std::shared_ptr<HidDevice> attachRemote(HidDeviceProperties properties);
  // The device goes away: managers that matched it are told, it opens no more, reports stop.
  void removeRemote(const std::shared_ptr<HidDevice>& device);

  // One input report of the device, stamped `timeStamp` in time-base ticks.
  void simulateReport(const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
                      std::vector<std::uint8_t> bytes, std::uint64_t timeStamp);
  // Whether the device's own callback is posted before the managers' (the default) or after.
  void setDevicePathFirst(bool first);
  // While silent, the device's own callback gets nothing; the managers still do.
  void silenceDevicePath(const std::shared_ptr<HidDevice>& device, bool silent);

  // The next manager open answers `code` and opens nothing.
  void failNextManagerOpen(std::int32_t code);
  // Opening the device in `mode` answers `code` (kHidSuccess opens it) until scripted again.
  void scriptDeviceOpen(const std::shared_ptr<HidDevice>& device, HidOpenMode mode,
                        std::int32_t code);
  // The result the matched callbacks of the device carry (kHidSuccess by default).
  void scriptMatchResult(const std::shared_ptr<HidDevice>& device, std::int32_t result);

  // How the device is open now; none when it is closed.
  std::optional<HidOpenMode> openMode(const std::shared_ptr<HidDevice>& device) const;
  // Whether the device has a callback of its own now.
  bool hasDeviceReportCallback(const std::shared_ptr<HidDevice>& device) const;
  std::size_t openManagerCount() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
