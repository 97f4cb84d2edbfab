#include "Platform/hid_manager/linux/HidrawDevice.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

#include "Platform/hid_devices/linux/UdevHandles.h"
#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"

namespace lumaro::platform::hidraw {

namespace {

constexpr std::string_view kEventNodePrefix = "/dev/input/event";

FileDescriptor openNode(const std::string& devnode, int flags) {
  return FileDescriptor(::open(devnode.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
}

// Whether any key of the event node is down now; absent when the node cannot tell.
std::optional<bool> anyKeyDown(int fd) {
  std::array<std::uint8_t, (KEY_MAX + 7) / 8 + 1> keys{};
  if (::ioctl(fd, EVIOCGKEY(keys.size()), keys.data()) < 0) {
    return std::nullopt;
  }
  return std::ranges::any_of(keys, [](std::uint8_t bits) { return bits != 0; });
}

bool grab(int fd) {
  return ::ioctl(fd, EVIOCGRAB, 1) == 0;
}

}  // namespace

std::vector<std::string> eventNodesOf(const std::string& hidSyspath) {
  std::vector<std::string> nodes;
  udev::Context context(udev_new());
  if (!context) {
    return nodes;
  }
  udev::forEachDevice(context.get(), "input", [&](udev_device* input) {
    const char* devnode = udev_device_get_devnode(input);
    if (devnode == nullptr || !std::string_view(devnode).starts_with(kEventNodePrefix)) {
      return;
    }
    udev_device* hid = udev::hidParent(input);
    const char* parentPath = hid ? udev_device_get_syspath(hid) : nullptr;
    if (parentPath != nullptr && hidSyspath == parentPath) {
      nodes.emplace_back(devnode);
    }
  });
  return nodes;
}

HidrawDevice::HidrawDevice(NodeRecord record, DeviceEnvironment environment)
    : record_(std::move(record)), environment_(std::move(environment)) {}

std::int32_t HidrawDevice::open(HidOpenMode mode) {
  std::int32_t code = kHidSuccess;
  {
    std::lock_guard lock(mutex_);
    if (!attached_) {
      return kHidNoDevice;
    }
    code = acquireHidraw();
    if (code == kHidSuccess) {
      if (mode == HidOpenMode::seized && openMode_ != HidOpenMode::seized) {
        code = seize();
      } else if (mode == HidOpenMode::shared) {
        grabs_.clear();
        pendingGrabs_.clear();
      }
    }
    if (code == kHidSuccess) {
      openMode_ = mode;
    } else {
      releaseHidrawIfUnused();
    }
  }
  wakeReader();
  return code;
}

void HidrawDevice::wakeReader() const {
  if (auto reader = environment_.reader.lock()) {
    reader->wakeReader();
  }
}

std::int32_t HidrawDevice::close() {
  bool attached = false;
  {
    std::lock_guard lock(mutex_);
    openMode_.reset();
    // Closing the event nodes ends their grabs.
    grabs_.clear();
    pendingGrabs_.clear();
    releaseHidrawIfUnused();
    attached = attached_;
  }
  wakeReader();
  return attached ? kHidSuccess : kHidNoDevice;
}

void HidrawDevice::registerInputReportCallback(std::uint8_t* buffer, std::size_t length,
                                               HidReportCallback callback, void* context) {
  route_.registerCallback(buffer, length, callback, context);
}

void HidrawDevice::schedule(const HidRunLoop& loop) {
  route_.schedule(loop);
}

void HidrawDevice::unschedule(const HidRunLoop& loop) {
  route_.unschedule(loop);
}

std::int32_t HidrawDevice::holdForManager() {
  std::lock_guard lock(mutex_);
  if (!attached_) {
    return kHidNoDevice;
  }
  const std::int32_t code = acquireHidraw();
  if (code == kHidSuccess) {
    ++managerHolds_;
  }
  return code;
}

void HidrawDevice::releaseForManager() {
  std::lock_guard lock(mutex_);
  managerHolds_ = std::max(managerHolds_ - 1, 0);
  releaseHidrawIfUnused();
}

std::shared_ptr<FileDescriptor> HidrawDevice::readDescriptor() const {
  std::lock_guard lock(mutex_);
  return hidraw_;
}

void HidrawDevice::detach() {
  std::lock_guard lock(mutex_);
  attached_ = false;
  managerHolds_ = 0;
  openMode_.reset();
  grabs_.clear();
  pendingGrabs_.clear();
  hidraw_.reset();
}

void HidrawDevice::grabAppearedNode(const std::string& devnode) {
  std::lock_guard lock(mutex_);
  if (attached_ && openMode_ == HidOpenMode::seized) {
    pendingGrabs_.push_back(devnode);
    grabPending();
  }
}

bool HidrawDevice::retryPendingGrabs() {
  std::lock_guard lock(mutex_);
  return grabPending();
}

bool HidrawDevice::grabPending() {
  std::vector<std::string> waiting;
  for (auto& node : pendingGrabs_) {
    FileDescriptor fd = openNode(node, O_RDONLY);
    if (!fd.isValid()) {
      continue;  // gone again, or not ours to open: the desktop keeps that node
    }
    if (anyKeyDown(fd.get()).value_or(false)) {
      waiting.push_back(std::move(node));
    } else if (grab(fd.get())) {
      grabs_.push_back(std::move(fd));
    }
  }
  pendingGrabs_ = std::move(waiting);
  return !pendingGrabs_.empty();
}

std::int32_t HidrawDevice::acquireHidraw() {
  if (hidraw_) {
    return kHidSuccess;
  }
  FileDescriptor fd = openNode(record_.devnode, O_RDWR);
  if (!fd.isValid()) {
    return HidrawHidManagerSystem::returnCodeOf(errno);
  }
  hidraw_ = std::make_shared<FileDescriptor>(std::move(fd));
  return kHidSuccess;
}

void HidrawDevice::releaseHidrawIfUnused() {
  if (managerHolds_ == 0 && !openMode_) {
    hidraw_.reset();
  }
}

std::int32_t HidrawDevice::seize() {
  std::vector<FileDescriptor> nodes;
  for (const auto& devnode : eventNodesOf(record_.hidSyspath)) {
    FileDescriptor fd = openNode(devnode, O_RDONLY);
    if (!fd.isValid()) {
      return HidrawHidManagerSystem::returnCodeOf(errno);
    }
    nodes.push_back(std::move(fd));
  }
  // Wait, briefly, until no key is down: a grab in the middle of a press would keep its key
  // down on the desktop.
  const auto deadline = std::chrono::steady_clock::now() + environment_.keyReleaseWait;
  while (std::ranges::any_of(
      nodes, [](const FileDescriptor& fd) { return anyKeyDown(fd.get()).value_or(false); })) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return kHidBusy;
    }
    std::this_thread::sleep_for(environment_.keyReleasePoll);
  }
  for (const auto& fd : nodes) {
    if (!grab(fd.get())) {
      // Closing the nodes below ends the grabs already made.
      return HidrawHidManagerSystem::returnCodeOf(errno);
    }
  }
  grabs_ = std::move(nodes);
  pendingGrabs_.clear();
  return kHidSuccess;
}

}  // namespace lumaro::platform::hidraw
