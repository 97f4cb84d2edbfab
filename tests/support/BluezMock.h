#pragma once

// bluetoothd on a private system bus, for the tests of what speaks BlueZ's D-Bus API
// (tests/support/bluez_mock.py): python-dbusmock's bluez5 template with the adapter hci0 and one
// paired voice remote, whose ATVV, Device Information and battery objects it serves, and verbs
// that make the remote and bluetoothd do what they do. Without python-dbusmock or dbus-daemon
// it is unavailable and says why; a test then skips, or fails where it must run (CI).

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "tests/support/LineCommandProcess.h"

namespace lumaro::test {

class BluezMock {
 public:
  struct Remote {
    std::string name = "MI RC";
    std::string modelNumber = "RC003";
    // Linked by bluetoothd from the start, as a bonded HID remote is.
    bool connected = false;
  };

  static constexpr const char* kAdapterAddress = "00:01:02:03:04:05";
  static constexpr const char* kRemoteAddress = "A4:C1:38:00:B0:03";
  static constexpr const char* kRemotePath = "/org/bluez/hci0/dev_A4_C1_38_00_B0_03";

  explicit BluezMock(Remote remote);
  BluezMock() : BluezMock(Remote{}) {}

  bool available() const { return !address_.empty(); }
  // The private bus's address.
  const std::string& address() const { return address_; }
  // Empty when the mock runs.
  std::string skipReason() const;
  // The test must run here rather than skip: CI is set.
  static bool required();

  // One command of bluez_mock.py: its answer after "ok", or nothing when it failed.
  std::optional<std::string> command(const std::string& line);
  bool run(const std::string& line) { return command(line).has_value(); }

  // The verbs most tests use.
  bool advertise() { return run("advertise"); }
  bool drop() { return run("drop"); }
  bool notify(const std::string& characteristic, const Bytes& value);
  // The writes to the command characteristic so far.
  std::vector<Bytes> writes();
  // How often the remote's method was called; -1 when the mock did not answer.
  int calls(const std::string& method);

 private:
  // Ended with the mock, which takes its bus down.
  LineCommandProcess process_;
  std::string address_;
};

}  // namespace lumaro::test
