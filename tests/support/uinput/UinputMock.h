#pragma once

// /dev/uinput played by umockdev for the uinput tests: the UI_* requests that set up, make and
// destroy a device are answered and kept, the queries of the node's version and of the made
// device's sysfs name are answered as a current kernel answers them, and every input event
// written to the node is kept, as "KEY 30 1", "REL 8 3" or "SYN". The test
// program must run under umockdev's preload library (CTest starts it so); without it the mock is
// unavailable and says why. Any thread.

#include <mutex>
#include <string>
#include <vector>

namespace lumaro::test {

class UinputMock {
 public:
  static constexpr const char* kDevicePath = "/dev/uinput";

  UinputMock();
  ~UinputMock();
  UinputMock(const UinputMock&) = delete;
  UinputMock& operator=(const UinputMock&) = delete;

  bool available() const { return testbed_ != nullptr; }
  std::string skipReason() const;

  // The set-up, make and destroy requests made so far, in order.
  std::vector<unsigned long> requests() const;
  // The events written so far, in order; taking them empties the record.
  std::vector<std::string> takeEvents();
  // While set, every write fails (as when the device went away).
  void failWrites(bool failing);

  struct Record;

 private:
  void* testbed_ = nullptr;
  void* handler_ = nullptr;
  Record* record_ = nullptr;
};

}  // namespace lumaro::test
