#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <span>

#include "Platform/hid_devices/linux/UdevHandles.h"
#include "Platform/hid_manager/linux/HidrawDevice.h"
#include "Platform/poll/PollThread.h"

namespace lumaro::platform {

using hidraw::HidrawDevice;
using hidraw::NodeRecord;

namespace {

constexpr const char* kReaderThreadName = "lumaro.hidraw";
// While an appeared event node waits for its keys, the reader looks again this often.
constexpr Duration kPendingGrabPoll = std::chrono::milliseconds(20);

std::uint64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(now.tv_nsec);
}

// The node's record, or none for a hidraw node without a hid parent.
std::optional<NodeRecord> nodeRecord(udev_device* hidrawNode) {
  udev_device* hid = udev::hidParent(hidrawNode);
  const char* devnode = udev_device_get_devnode(hidrawNode);
  if (hid == nullptr || devnode == nullptr) {
    return std::nullopt;
  }
  const HidDeviceFields fields = udev::hidFields(hid);
  NodeRecord record;
  record.hidrawSyspath = udev_device_get_syspath(hidrawNode);
  record.hidSyspath = udev_device_get_syspath(hid);
  record.devnode = devnode;
  record.properties = hidDeviceProperties(fields);
  if (fields.reportDescriptor) {
    if (auto summary = parseHidReportDescriptor(*fields.reportDescriptor)) {
      record.descriptor = *summary;
    }
  }
  return record;
}

std::vector<NodeRecord> presentNodes() {
  std::vector<NodeRecord> records;
  udev::Context context(udev_new());
  if (!context) {
    return records;
  }
  udev::forEachDevice(context.get(), "hidraw", [&](udev_device* node) {
    if (auto record = nodeRecord(node)) {
      records.push_back(std::move(*record));
    }
  });
  return records;
}

}  // namespace

struct HidrawHidManagerSystem::Shared final
    : public HidManagerBackend,
      public hidraw::ReaderWake,
      public PollThread::Body,
      public std::enable_shared_from_this<HidrawHidManagerSystem::Shared> {
  explicit Shared(Options options) : options(std::move(options)) {}

  const Options options;
  // The reader thread, which holds this block while it runs.
  mutable PollThread reader{kReaderThreadName};

  std::mutex mutex;
  std::map<std::string, std::shared_ptr<HidrawDevice>> devices;  // by hid syspath
  std::vector<std::weak_ptr<HidManagerRoute>> routes;
  bool readerStarted = false;
  bool stopping = false;

  // The reader thread's own.
  udev::Monitor monitor;
  std::vector<std::pair<std::shared_ptr<HidrawDevice>, std::shared_ptr<FileDescriptor>>> reading;
  std::optional<std::size_t> monitorWait;
  bool grabsWaiting = false;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kHidMaxReportBytes);

  void wakeReader() const override { reader.wake(); }

  std::vector<std::shared_ptr<HidManagerRoute>> liveRoutes() {
    return liveHidManagerRoutes(routes);
  }

  // With `mutex`: the open route starts reading the device when it matches.
  static void offerDevice(const std::shared_ptr<HidManagerRoute>& route,
                          const std::shared_ptr<HidrawDevice>& device) {
    if (!hidPropertiesMatch(route->matching, device->properties())) {
      return;
    }
    const std::int32_t result = device->holdForManager();
    if (result == kHidSuccess) {
      route->matchedDevices.insert(device->identity());
    }
    HidManagerRoute::postDeviceCallback(route, device, true, result);
  }

  // With `mutex`: a device appeared; open managers that match it are told.
  void addDevice(NodeRecord record) {
    if (devices.contains(record.hidSyspath)) {
      return;
    }
    auto device = std::make_shared<HidrawDevice>(
        std::move(record),
        hidraw::DeviceEnvironment{options.keyReleaseWait, options.keyReleasePoll,
                                  std::weak_ptr<const hidraw::ReaderWake>(shared_from_this())});
    devices.emplace(device->record().hidSyspath, device);
    for (const auto& route : liveRoutes()) {
      std::lock_guard routeLock(route->mutex);
      if (route->open) {
        offerDevice(route, device);
      }
    }
  }

  // With `mutex`: the device went away; reported once to the managers that read it.
  void removeDevice(const std::string& hidSyspath) {
    const auto found = devices.find(hidSyspath);
    if (found == devices.end()) {
      return;
    }
    const std::shared_ptr<HidrawDevice> device = found->second;
    devices.erase(found);
    device->detach();
    for (const auto& route : liveRoutes()) {
      std::lock_guard routeLock(route->mutex);
      if (route->open && route->matchedDevices.erase(device->identity()) > 0) {
        HidManagerRoute::postDeviceCallback(route, device, false, kHidSuccess);
      }
    }
  }

  // With `mutex`: brings the device list up to the kernel's, for a manager that opens.
  void refreshDevices() {
    std::vector<NodeRecord> present = presentNodes();
    std::vector<std::string> gone;
    for (const auto& [hidSyspath, device] : devices) {
      if (std::ranges::none_of(
              present, [&](const NodeRecord& record) { return record.hidSyspath == hidSyspath; })) {
        gone.push_back(hidSyspath);
      }
    }
    for (const auto& hidSyspath : gone) {
      removeDevice(hidSyspath);
    }
    for (auto& record : present) {
      addDevice(std::move(record));
    }
  }

  std::int32_t openManager(const std::shared_ptr<HidManagerRoute>& route) override {
    std::lock_guard lock(mutex);
    if (stopping) {
      return kHidGeneralError;
    }
    if (!startReader()) {
      return kHidGeneralError;
    }
    refreshDevices();
    std::lock_guard routeLock(route->mutex);
    if (!route->beginSession()) {
      return kHidSuccess;
    }
    for (const auto& [hidSyspath, device] : devices) {
      offerDevice(route, device);
    }
    return kHidSuccess;
  }

  void closeManager(const std::shared_ptr<HidManagerRoute>& route) override {
    std::lock_guard lock(mutex);
    std::set<std::uintptr_t> held;
    {
      std::lock_guard routeLock(route->mutex);
      held = route->endSession();
    }
    for (const auto& [hidSyspath, device] : devices) {
      if (held.contains(device->identity())) {
        device->releaseForManager();
      }
    }
    wakeReader();
  }

  // With `mutex`: starts the reader thread unless it runs. The udev monitor listens before the
  // first listing, so no device falls between the two.
  bool startReader() {
    if (readerStarted) {
      return true;
    }
    udev::Context context(udev_new());
    monitor.reset(context ? udev_monitor_new_from_netlink(context.get(), "udev") : nullptr);
    if (monitor &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
         udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "input", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor.get()) < 0)) {
      // Without a monitor devices are still read; they only do not come and go.
      monitor.reset();
    }
    readerStarted = reader.start(shared_from_this());
    return readerStarted;
  }

  // One report of the device, as the reader read it.
  void dispatchReport(const std::shared_ptr<HidrawDevice>& device,
                      std::span<const std::uint8_t> bytes, std::uint64_t timeStamp) {
    if (bytes.empty()) {
      return;
    }
    std::uint32_t reportID = 0;
    const auto& descriptor = device->record().descriptor;
    if (descriptor && descriptor->numbered) {
      if (!descriptor->inputReportIDs.contains(bytes[0])) {
        return;  // not a report this device declared
      }
      reportID = bytes[0];
    }
    auto report = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    device->route().postReport(device, reportID, report, timeStamp);
    std::vector<std::shared_ptr<HidManagerRoute>> routesNow;
    {
      std::lock_guard lock(mutex);
      routesNow = liveRoutes();
    }
    for (const auto& route : routesNow) {
      HidManagerRoute::postReport(route, device, reportID, report, timeStamp);
    }
  }

  void handleUdevEvent(udev_device* event) {
    const std::string_view action =
        udev_device_get_action(event) ? udev_device_get_action(event) : "";
    const std::string_view subsystem =
        udev_device_get_subsystem(event) ? udev_device_get_subsystem(event) : "";
    const char* syspath = udev_device_get_syspath(event);
    if (syspath == nullptr) {
      return;
    }
    std::lock_guard lock(mutex);
    if (subsystem == "hidraw" && action == "add") {
      if (auto record = nodeRecord(event)) {
        addDevice(std::move(*record));
      }
    } else if (subsystem == "hidraw" && action == "remove") {
      const auto found = std::ranges::find_if(devices, [&](const auto& entry) {
        return entry.second->record().hidrawSyspath == syspath;
      });
      if (found != devices.end()) {
        removeDevice(found->first);
      }
    } else if (subsystem == "input" && action == "add") {
      const char* devnode = udev_device_get_devnode(event);
      udev_device* hid = udev::hidParent(event);
      if (devnode == nullptr || hid == nullptr || udev_device_get_syspath(hid) == nullptr) {
        return;
      }
      if (const auto found = devices.find(udev_device_get_syspath(hid)); found != devices.end()) {
        found->second->grabAppearedNode(devnode);
      }
    }
  }

  // On the reader thread, before each wait: the monitor and the hidraw nodes that someone reads;
  // while an appeared event node waits for its keys, the wait is short.
  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>& timeout) override {
    reading.clear();
    {
      std::lock_guard lock(mutex);
      if (stopping) {
        return false;
      }
      for (const auto& [hidSyspath, device] : devices) {
        if (auto fd = device->readDescriptor()) {
          reading.emplace_back(device, std::move(fd));
        }
      }
    }
    monitorWait.reset();
    if (monitor) {
      monitorWait = waits.size();
      waits.push_back({udev_monitor_get_fd(monitor.get()), POLLIN, 0});
    }
    for (const auto& entry : reading) {
      waits.push_back({entry.second->get(), POLLIN, 0});
    }
    if (grabsWaiting) {
      timeout = kPendingGrabPoll;
    }
    return true;
  }

  // On the reader thread, after the wait: udev's news, the reports read, and the grabs retried.
  bool dispatch(std::span<const pollfd> ready) override {
    if (monitorWait && ready[*monitorWait].revents != 0) {
      if (udev::Device event(udev_monitor_receive_device(monitor.get())); event) {
        handleUdevEvent(event.get());
      }
    }
    const std::size_t firstNode = monitorWait ? 1 : 0;
    for (std::size_t index = 0; index < reading.size(); ++index) {
      if (ready[firstNode + index].revents == 0) {
        continue;
      }
      const auto& [device, fd] = reading[index];
      const ssize_t count = ::read(fd->get(), buffer.data(), buffer.size());
      if (count >= 0) {
        dispatchReport(device, std::span(buffer.data(), static_cast<std::size_t>(count)),
                       monotonicNanoseconds());
      } else if (errno != EAGAIN && errno != EINTR) {
        // ENODEV or EIO: the device is gone (any other failure ends its reports too).
        std::lock_guard lock(mutex);
        removeDevice(device->record().hidSyspath);
      }
    }
    reading.clear();
    grabsWaiting = false;
    std::vector<std::shared_ptr<HidrawDevice>> all;
    {
      std::lock_guard lock(mutex);
      for (const auto& [hidSyspath, device] : devices) {
        all.push_back(device);
      }
    }
    for (const auto& device : all) {
      grabsWaiting = device->retryPendingGrabs() || grabsWaiting;
    }
    return true;
  }
};

Expected<std::unique_ptr<HidrawHidManagerSystem>, SystemError> HidrawHidManagerSystem::make(
    Options options) {
  udev::Context context(udev_new());
  if (!context) {
    return unexpected(posixError(errno != 0 ? errno : ENOMEM));
  }
  return std::unique_ptr<HidrawHidManagerSystem>(
      new HidrawHidManagerSystem(std::make_shared<Shared>(std::move(options))));
}

HidrawHidManagerSystem::HidrawHidManagerSystem(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)) {}

HidrawHidManagerSystem::~HidrawHidManagerSystem() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->reader.stop(shared_->options.joinTimeout);
  std::lock_guard lock(shared_->mutex);
  // Devices that callers still hold open nothing more.
  for (const auto& [hidSyspath, device] : shared_->devices) {
    device->detach();
  }
  shared_->devices.clear();
}

HidListenAccess HidrawHidManagerSystem::listenAccess() const {
  for (const auto& record : presentNodes()) {
    const auto vendor = record.properties.number("VendorID");
    const auto product = record.properties.number("ProductID");
    const bool remote = vendor && product &&
                        std::ranges::find(shared_->options.remotes, std::pair(*vendor, *product)) !=
                            shared_->options.remotes.end();
    if (!remote) {
      continue;
    }
    FileDescriptor fd(::open(record.devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid() && (errno == EACCES || errno == EPERM)) {
      return HidListenAccess::denied;
    }
  }
  return HidListenAccess::granted;
}

bool HidrawHidManagerSystem::requestListenAccess() {
  return checkListenAccess();
}

std::unique_ptr<HidManager> HidrawHidManagerSystem::createManager() {
  auto route = std::make_shared<HidManagerRoute>();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->routes.push_back(route);
  }
  return makeRoutedHidManager(shared_, std::move(route));
}

std::int32_t HidrawHidManagerSystem::returnCodeOf(int error) {
  switch (error) {
    case 0:
      return kHidSuccess;
    case EBUSY:
      return kHidExclusiveAccess;
    case EACCES:
    case EPERM:
      return kHidNotPermitted;
    case ENODEV:
    case ENOENT:
    case ENXIO:
      return kHidNoDevice;
    default:
      return kHidGeneralError;
  }
}

}  // namespace lumaro::platform
