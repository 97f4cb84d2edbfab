#pragma once

// The HID layer over the kernel's hidraw and evdev nodes. Devices are the hidraw nodes that have
// a hid parent, with the lister's properties (UdevHidDeviceLister). An open manager reads every
// device it matched; a device opens shared (its hidraw node) or seized (also EVIOCGRAB on every
// event node of its hid device, and on the ones that appear while it is seized, so the desktop
// no longer sees its keys; hidraw still reads it, and the kernel drops the grab with the node, so
// a crash gives the keys back). A seize waits, briefly, until no key of the device is down: a
// grab in the middle of a press would leave the desktop a key that never comes up.
//
// One reader thread per system (a PollThread), started by the first manager open and stopped with
// a bounded join on destruction, polls the open hidraw nodes and a udev monitor (the "udev"
// source, so a node is announced once its rules have run), and is woken when the set of nodes
// changes. Reports are stamped with CLOCK_MONOTONIC in nanoseconds (time base 1/1) and handed to
// callers through the routes of HidCallbackRoutes.h; a numbered report keeps its identifier as
// its first byte, and one whose identifier the descriptor does not declare is dropped. A read
// that fails with ENODEV or EIO ends the device's reports; its removal is reported once,
// whichever of that read and the udev event comes first. The thread's state lives in a block it
// shares, so a thread that outlives the join touches nothing freed.
//
// errno of an open or a grab becomes the layer's code: EBUSY kHidExclusiveAccess, EACCES and
// EPERM kHidNotPermitted, ENODEV, ENOENT and ENXIO kHidNoDevice, others kHidGeneralError; keys
// still down at the end of a seize's wait give kHidBusy. Listen access is granted unless a node
// of a listed remote exists that this process cannot open; nothing can prompt for it.
// Threading: the interface's contracts (HidManager.h); any thread for everything else.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Foundation/Time.h"
#include "Platform/hid_manager/HidManager.h"

namespace lumaro::platform {

class HidrawHidManagerSystem final : public HidManagerSystem {
 public:
  struct Options {
    // The remotes whose unreadable node means listen access is denied: vendor, product.
    std::vector<std::pair<std::int64_t, std::int64_t>> remotes;
    // How long a seize waits for the device's keys to come up, and how often it looks.
    Duration keyReleaseWait = fromMilliseconds(200);
    Duration keyReleasePoll = fromMilliseconds(10);
    // How long destruction waits for the reader thread.
    Duration joinTimeout = fromMilliseconds(1000);
  };

  // Fails when libudev gives no context.
  static Expected<std::unique_ptr<HidrawHidManagerSystem>, SystemError> make(Options options);
  ~HidrawHidManagerSystem() override;

  HidListenAccess listenAccess() const override;
  // Nothing can prompt: answers whether access is granted now.
  bool requestListenAccess() override;
  bool supportsDeviceReportCallbacks() const override { return true; }
  HidTimeBase timeBase() const override { return {1, 1}; }
  std::unique_ptr<HidManager> createManager() override;

  // The layer's code for an errno of an open or a grab.
  static std::int32_t returnCodeOf(int error);

  struct Shared;

 private:
  explicit HidrawHidManagerSystem(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
