#pragma once

// One hidraw node of HidrawHidManagerSystem as a HidDevice: its hidraw descriptor, held while an
// open manager reads it or the device is open, and the event nodes it grabs while seized. The
// system's reader thread reads the descriptor; the system tells the device when it goes away.
// Lock order: the system's lock, then a manager route's, then the device's. Any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Platform/hid_devices/linux/HidReportDescriptor.h"
#include "Platform/hid_manager/HidCallbackRoutes.h"

namespace lumaro::platform::hidraw {

// What the kernel shows of one hidraw node and its hid device.
struct NodeRecord {
  std::string hidrawSyspath;
  std::string hidSyspath;
  std::string devnode;  // "/dev/hidraw0"
  HidDeviceProperties properties;
  // Absent when the report descriptor could not be read.
  std::optional<HidReportDescriptorSummary> descriptor;
};

// The event nodes ("/dev/input/eventN") whose hid parent is the hid device at `hidSyspath`.
std::vector<std::string> eventNodesOf(const std::string& hidSyspath);

// The system's reader thread, which a device wakes when what it must read has changed.
class ReaderWake {
 public:
  virtual ~ReaderWake() = default;
  virtual void wakeReader() const = 0;
};

// What a device needs of its system: the key-release wait and the reader thread to wake, while
// the system lives.
struct DeviceEnvironment {
  Duration keyReleaseWait;
  Duration keyReleasePoll;
  std::weak_ptr<const ReaderWake> reader;
};

class HidrawDevice final : public HidDevice {
 public:
  HidrawDevice(NodeRecord record, DeviceEnvironment environment);

  const HidDeviceProperties& properties() const override { return record_.properties; }
  std::int32_t open(HidOpenMode mode) override;
  std::int32_t close() override;
  void registerInputReportCallback(std::uint8_t* buffer, std::size_t length,
                                   HidReportCallback callback, void* context) override;
  void schedule(const HidRunLoop& loop) override;
  void unschedule(const HidRunLoop& loop) override;

  const NodeRecord& record() const { return record_; }
  const HidDeviceRoute& route() const { return route_; }

  // An open manager starts reading the device; its return code (the hidraw open's).
  std::int32_t holdForManager();
  // That manager stopped reading it.
  void releaseForManager();
  // The descriptor the reader thread polls; none while nobody reads the device.
  std::shared_ptr<FileDescriptor> readDescriptor() const;
  // The device went away: it lets go of every node and opens no more.
  void detach();
  // A new event node of the device appeared: grabbed at once while the device is seized and no
  // key of the node is down, else kept for retryPendingGrabs().
  void grabAppearedNode(const std::string& devnode);
  // Grabs the appeared nodes that waited for their keys; answers whether any still waits.
  bool retryPendingGrabs();

 private:
  // With mutex_: opens the hidraw node unless it is open.
  std::int32_t acquireHidraw();
  // With mutex_: closes the hidraw node unless a manager or an open still needs it.
  void releaseHidrawIfUnused();
  // With mutex_: grabs every event node once no key is down.
  std::int32_t seize();
  // With mutex_: grabs the waiting nodes whose keys are up; answers whether any still waits.
  bool grabPending();

  const NodeRecord record_;
  void wakeReader() const;

  const DeviceEnvironment environment_;
  mutable std::mutex mutex_;
  bool attached_ = true;
  int managerHolds_ = 0;
  std::optional<HidOpenMode> openMode_;
  std::shared_ptr<FileDescriptor> hidraw_;
  std::vector<FileDescriptor> grabs_;
  std::vector<std::string> pendingGrabs_;
  HidDeviceRoute route_;
};

}  // namespace lumaro::platform::hidraw
