#pragma once

// The kernel's HID nodes under umockdev, for the tests of the Linux HID backends: a testbed of
// sysfs and /dev in the test's process, the Xiaomi voice remote as BlueZ makes it (a uhid hid
// device with its report descriptor, its hidraw node and its keyboard and consumer event nodes,
// written from the remote's report layouts since no recording of a real remote is at hand), and
// one ioctl handler for every node:
// - hidraw: a read takes the reader's next report, cut to the read's length as the kernel does,
//   or fails with ENODEV once the device vanished; reports go to the descriptors open at the
//   time (none open: the report is lost, as on the kernel's node). A byte on the node's pty
//   stands for "reports waiting", so poll() wakes as it would;
// - event nodes: EVIOCGRAB (refused with EBUSY while held elsewhere; released when the
//   descriptor that holds it closes), EVIOCGKEY, EVIOCGKEYCODE_V2 and EVIOCSKEYCODE_V2 over a
//   keymap by scancode (HID page << 16 | usage).
// Hot-plug is told with uevents. The programs must run under umockdev-wrapper (its preload
// redirects /sys and /dev), with ASAN_OPTIONS=verify_asan_link_order=0 since the preload comes
// before the sanitizer's runtime. Any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumaro::test {

// Why the umockdev tests cannot run in this process (not under umockdev-wrapper); empty when
// they can.
std::string umockdevUnavailableReason();
// Whether this is a CI run, where a test that cannot run fails instead of skipping.
bool underCI();

// In a test body: skips, saying why, outside umockdev-wrapper; fails instead under CI.
#define LUMARO_REQUIRE_UMOCKDEV()                                                           \
  do {                                                                                      \
    if (const auto reason = ::lumaro::test::umockdevUnavailableReason(); !reason.empty()) { \
      if (::lumaro::test::underCI()) {                                                      \
        FAIL() << reason;                                                                   \
      }                                                                                     \
      GTEST_SKIP() << reason;                                                               \
    }                                                                                       \
  } while (false)

// The paths of one remote in the testbed.
struct RemoteNodes {
  std::string hidSyspath;
  std::string hidrawSyspath;
  std::string hidraw;  // "/dev/hidraw0"
  std::string keyboardInputSyspath;
  std::string keyboardEvent;  // "/dev/input/event5"
  std::string consumerInputSyspath;
  std::string consumerEvent;
  std::string address;  // as the kernel writes it: "a4:c1:38:00:b0:03"
  // The kernel's input numbers of the two event nodes' input devices.
  std::uint64_t keyboardInputNumber = 0;
  std::uint64_t consumerInputNumber = 0;
};

// Scancodes of the remote's keys on its event nodes.
constexpr std::uint32_t keyboardScancode(std::uint32_t usage) {
  return 0x70000U | usage;
}
constexpr std::uint32_t consumerScancode(std::uint32_t usage) {
  return 0xC0000U | usage;
}

class HidTestbed {
 public:
  HidTestbed();
  ~HidTestbed();
  HidTestbed(const HidTestbed&) = delete;
  HidTestbed& operator=(const HidTestbed&) = delete;

  // The Xiaomi remote number `index` (address a4:c1:38:00:b0:03 plus the index), its nodes in
  // place; with `announce`, udev's add events follow, the hidraw node's before the event nodes'.
  RemoteNodes addXiaomiRemote(int index = 0, bool announce = false);
  // The remote's event nodes are announced (after its hidraw node).
  void announceEventNodes(const RemoteNodes& remote);
  // Another keyboard event node of the remote's hid device appears and is announced; answers
  // its node.
  std::string addEventNode(const RemoteNodes& remote, std::uint64_t inputNumber);
  // udev's remove event of the hidraw node, then the remote's nodes leave the testbed.
  void removeRemote(const RemoteNodes& remote);
  // A device from umockdev-record's text (for malformed devices); true when the testbed took it.
  bool addFromRecord(const std::string& record);

  // A report of the remote's hidraw node, to every descriptor open on it now.
  void sendReport(const std::string& hidraw, std::vector<std::uint8_t> report);
  // Reports still waiting on the node, across its open descriptors.
  std::size_t waitingReports(const std::string& hidraw) const;
  // Every later read of the node fails with ENODEV, as when the device goes mid-read.
  void vanish(const std::string& hidraw);
  // Descriptors open on the node now.
  int openCount(const std::string& devnode) const;

  // Another program holds (or lets go of) the event node's grab.
  void holdGrabElsewhere(const std::string& eventNode, bool held);
  // Whether a descriptor of the process under test holds the event node's grab.
  bool grabbed(const std::string& eventNode) const;
  void setKeyDown(const std::string& eventNode, std::uint16_t keyCode, bool down);
  // The key code the event node's keymap gives the scancode; none for a scancode it lacks.
  std::optional<std::uint32_t> keyCode(const std::string& eventNode, std::uint32_t scancode) const;

  struct State;

 private:
  void attachHandlers(const RemoteNodes& remote);
  void attachHandler(const std::string& devnode, bool hidraw,
                     std::map<std::uint32_t, std::uint32_t> keymap);

  std::shared_ptr<State> state_;
};

}  // namespace lumaro::test
