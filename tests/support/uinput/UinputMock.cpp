#include "tests/support/uinput/UinputMock.h"

#include <linux/input.h>
#include <linux/uinput.h>
#include <umockdev.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace lumaro::test {

struct UinputMock::Record {
  mutable std::mutex mutex;
  std::vector<unsigned long> requests;
  std::vector<std::string> events;
  bool failingWrites = false;
};

namespace {

// The version the node reports: 5 and later take the device's set-up as one request.
constexpr unsigned int kUinputVersion = 5;
// The name in sysfs the node gives the device it made.
constexpr std::string_view kSystemName = "input90";

// Copies `bytes` into the memory the request's argument points at; false when it points nowhere.
bool answer(UMockdevIoctlClient* client, const void* bytes, std::size_t size) {
  GError* error = nullptr;
  UMockdevIoctlData* memory =
      umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error);
  if (memory == nullptr) {
    g_clear_error(&error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return false;
  }
  std::memcpy(memory->data, bytes, size);
  return true;
}

gboolean uinputMockIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto* record = static_cast<UinputMock::Record*>(data);
  const gulong request = umockdev_ioctl_client_get_request(client);
  // The two queries are answered as the kernel answers them, and are not kept.
  if (request == UI_GET_VERSION) {
    if (answer(client, &kUinputVersion, sizeof kUinputVersion)) {
      umockdev_ioctl_client_complete(client, 0, 0);
    }
    return TRUE;
  }
  if (_IOC_TYPE(request) == UINPUT_IOCTL_BASE && _IOC_NR(request) == _IOC_NR(UI_GET_SYSNAME(0))) {
    const std::size_t room = _IOC_SIZE(request);
    if (room <= kSystemName.size()) {
      umockdev_ioctl_client_complete(client, -1, ENAMETOOLONG);
      return TRUE;
    }
    const std::string name(kSystemName);
    if (answer(client, name.c_str(), name.size() + 1)) {
      umockdev_ioctl_client_complete(client, static_cast<glong>(name.size() + 1), 0);
    }
    return TRUE;
  }
  {
    std::lock_guard lock(record->mutex);
    record->requests.push_back(request);
  }
  umockdev_ioctl_client_complete(client, 0, 0);
  return TRUE;
}

gboolean uinputMockWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto* record = static_cast<UinputMock::Record*>(data);
  UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
  guint8* bytes = nullptr;
  gint length = 0;
  umockdev_ioctl_data_retrieve(argument, &bytes, &length);
  std::lock_guard lock(record->mutex);
  if (record->failingWrites) {
    umockdev_ioctl_client_complete(client, -1, EIO);
    return TRUE;
  }
  for (gint offset = 0; offset + static_cast<gint>(sizeof(input_event)) <= length;
       offset += static_cast<gint>(sizeof(input_event))) {
    input_event event{};
    std::memcpy(&event, bytes + offset, sizeof event);
    if (event.type == EV_SYN) {
      record->events.push_back("SYN");
    } else {
      record->events.push_back(std::string(event.type == EV_KEY ? "KEY "
                                           : event.type == EV_REL
                                               ? "REL "
                                               : "EV" + std::to_string(event.type) + " ") +
                               std::to_string(event.code) + " " + std::to_string(event.value));
    }
  }
  umockdev_ioctl_client_complete(client, length, 0);
  return TRUE;
}

}  // namespace

UinputMock::UinputMock() {
  // The preload library answers for the test bed only once one exists.
  UMockdevTestbed* testbed = umockdev_testbed_new();
  if (!umockdev_in_mock_environment()) {
    g_object_unref(testbed);
    return;
  }
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed,
                                        "P: /devices/virtual/misc/uinput\nN: uinput\n"
                                        "E: DEVNAME=/dev/uinput\nE: SUBSYSTEM=misc\n"
                                        "A: dev=10:223\n",
                                        &error)) {
    g_clear_error(&error);
    g_object_unref(testbed);
    return;
  }
  record_ = new Record();
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(uinputMockIoctl), record_);
  g_signal_connect(handler, "handle-write", G_CALLBACK(uinputMockWrite), record_);
  if (!umockdev_testbed_attach_ioctl(testbed, kDevicePath, handler, &error)) {
    g_clear_error(&error);
    g_object_unref(handler);
    g_object_unref(testbed);
    return;
  }
  testbed_ = testbed;
  handler_ = handler;
}

UinputMock::~UinputMock() {
  if (testbed_ != nullptr) {
    umockdev_testbed_detach_ioctl(static_cast<UMockdevTestbed*>(testbed_), kDevicePath, nullptr);
    g_object_unref(static_cast<UMockdevIoctlBase*>(handler_));
    g_object_unref(static_cast<UMockdevTestbed*>(testbed_));
  }
  delete record_;
}

std::string UinputMock::skipReason() const {
  return available() ? std::string()
                     : "not under umockdev: run the test program with umockdev's preload "
                       "(umockdev-wrapper), as CTest does";
}

std::vector<unsigned long> UinputMock::requests() const {
  std::lock_guard lock(record_->mutex);
  return record_->requests;
}

std::vector<std::string> UinputMock::takeEvents() {
  std::lock_guard lock(record_->mutex);
  return std::exchange(record_->events, {});
}

void UinputMock::failWrites(bool failing) {
  std::lock_guard lock(record_->mutex);
  record_->failingWrites = failing;
}

}  // namespace lumaro::test
