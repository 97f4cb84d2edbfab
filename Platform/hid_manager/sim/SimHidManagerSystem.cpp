#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/HidCallbackRoutes.h"

namespace lumaro::platform {

// Named rather than file-local: the system's shared state, a member of an exported class, holds
// these.
namespace sim_hid_manager_detail {

// One attached device: its own state under its own lock (taken after the system's lock, never
// before it).
class SimHidRemoteDevice final : public HidDevice {
 public:
  explicit SimHidRemoteDevice(HidDeviceProperties properties)
      : properties_(std::move(properties)) {}

  const HidDeviceProperties& properties() const override { return properties_; }

  std::int32_t open(HidOpenMode mode) override {
    std::lock_guard lock(mutex);
    if (!attached) {
      return kHidNoDevice;
    }
    const auto scripted = openResults.find(mode);
    const std::int32_t code = scripted == openResults.end() ? kHidSuccess : scripted->second;
    if (code == kHidSuccess) {
      openMode = mode;
    }
    return code;
  }

  std::int32_t close() override {
    std::lock_guard lock(mutex);
    openMode.reset();
    return attached ? kHidSuccess : kHidNoDevice;
  }

  void registerInputReportCallback(std::uint8_t* buffer, std::size_t length,
                                   HidReportCallback callback, void* context) override {
    route.registerCallback(buffer, length, callback, context);
  }
  void schedule(const HidRunLoop& loop) override { route.schedule(loop); }
  void unschedule(const HidRunLoop& loop) override { route.unschedule(loop); }

  mutable std::mutex mutex;
  bool attached = true;
  bool silent = false;
  std::int32_t matchResult = kHidSuccess;
  std::map<HidOpenMode, std::int32_t> openResults;
  std::optional<HidOpenMode> openMode;
  HidDeviceRoute route;

 private:
  const HidDeviceProperties properties_;
};

std::shared_ptr<SimHidRemoteDevice> simDevice(const std::shared_ptr<HidDevice>& device) {
  return std::dynamic_pointer_cast<SimHidRemoteDevice>(device);
}

}  // namespace sim_hid_manager_detail

using sim_hid_manager_detail::simDevice;
using sim_hid_manager_detail::SimHidRemoteDevice;

struct SimHidManagerSystem::Shared final : public HidManagerBackend {
  explicit Shared(SimHidDeviceLister& lister) : lister(lister) {}

  SimHidDeviceLister& lister;
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<SimHidRemoteDevice>> devices;
  std::vector<std::weak_ptr<HidManagerRoute>> managers;
  std::optional<std::int32_t> nextManagerOpenFailure;
  bool devicePathFirst = true;
  std::atomic<HidListenAccess> listenAccess{HidListenAccess::granted};
  std::atomic<bool> deviceCallbacks{true};
  std::atomic<int> listenAccessRequests{0};
  HidTimeBase timeBase;

  // With the route's lock: the open route is told of the device when it matches.
  static void offerDevice(const std::shared_ptr<HidManagerRoute>& route,
                          const std::shared_ptr<SimHidRemoteDevice>& device) {
    if (!hidPropertiesMatch(route->matching, device->properties())) {
      return;
    }
    route->matchedDevices.insert(device->identity());
    std::int32_t result = kHidSuccess;
    {
      std::lock_guard deviceLock(device->mutex);
      result = device->matchResult;
    }
    HidManagerRoute::postDeviceCallback(route, device, true, result);
  }

  std::int32_t openManager(const std::shared_ptr<HidManagerRoute>& route) override {
    std::lock_guard systemLock(mutex);
    if (auto failure = std::exchange(nextManagerOpenFailure, std::nullopt)) {
      return *failure;
    }
    std::lock_guard lock(route->mutex);
    if (route->beginSession()) {
      for (const auto& device : devices) {
        offerDevice(route, device);
      }
    }
    return kHidSuccess;
  }

  void closeManager(const std::shared_ptr<HidManagerRoute>& route) override {
    std::lock_guard lock(route->mutex);
    route->endSession();
  }

  std::vector<std::shared_ptr<HidManagerRoute>> liveManagers() {
    return liveHidManagerRoutes(managers);
  }
};

SimHidManagerSystem::SimHidManagerSystem(SimHidDeviceLister& lister)
    : shared_(std::make_shared<Shared>(lister)) {}

SimHidManagerSystem::~SimHidManagerSystem() = default;

HidListenAccess SimHidManagerSystem::listenAccess() const {
  return shared_->listenAccess.load();
}

bool SimHidManagerSystem::requestListenAccess() {
  ++shared_->listenAccessRequests;
  return checkListenAccess();
}

int SimHidManagerSystem::listenAccessRequestCount() const {
  return shared_->listenAccessRequests.load();
}

bool SimHidManagerSystem::supportsDeviceReportCallbacks() const {
  return shared_->deviceCallbacks.load();
}

HidTimeBase SimHidManagerSystem::timeBase() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->timeBase;
}

std::unique_ptr<HidManager> SimHidManagerSystem::createManager() {
  auto route = std::make_shared<HidManagerRoute>();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->managers.push_back(route);
  }
  return makeRoutedHidManager(shared_, std::move(route));
}

void SimHidManagerSystem::setListenAccess(bool granted) {
  setListenAccess(granted ? HidListenAccess::granted : HidListenAccess::denied);
}

void SimHidManagerSystem::setListenAccess(HidListenAccess access) {
  shared_->listenAccess = access;
}

void SimHidManagerSystem::setDeviceReportCallbacksSupported(bool supported) {
  shared_->deviceCallbacks = supported;
}

void SimHidManagerSystem::setTimeBase(HidTimeBase timeBase) {
  std::lock_guard lock(shared_->mutex);
  shared_->timeBase = timeBase;
}

std::shared_ptr<HidDevice> SimHidManagerSystem::attachRemote(HidDeviceProperties properties) {
  auto device = std::make_shared<SimHidRemoteDevice>(properties);
  shared_->lister.attachDevice(std::move(properties));
  std::lock_guard lock(shared_->mutex);
  shared_->devices.push_back(device);
  for (const auto& manager : shared_->liveManagers()) {
    std::lock_guard managerLock(manager->mutex);
    if (manager->open) {
      Shared::offerDevice(manager, device);
    }
  }
  return device;
}

void SimHidManagerSystem::removeRemote(const std::shared_ptr<HidDevice>& removed) {
  auto device = simDevice(removed);
  if (!device) {
    return;
  }
  std::lock_guard lock(shared_->mutex);
  if (std::erase(shared_->devices, device) == 0) {
    return;
  }
  shared_->lister.detachDevice(device->properties());
  {
    std::lock_guard deviceLock(device->mutex);
    device->attached = false;
    device->openMode.reset();
  }
  for (const auto& manager : shared_->liveManagers()) {
    std::lock_guard managerLock(manager->mutex);
    if (manager->open && manager->matchedDevices.erase(device->identity()) > 0) {
      HidManagerRoute::postDeviceCallback(manager, device, false, kHidSuccess);
    }
  }
}

void SimHidManagerSystem::simulateReport(const std::shared_ptr<HidDevice>& sender,
                                         std::uint32_t reportID, std::vector<std::uint8_t> bytes,
                                         std::uint64_t timeStamp) {
  auto device = simDevice(sender);
  if (!device) {
    return;
  }
  auto report = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  std::lock_guard lock(shared_->mutex);
  auto postDevicePath = [&] {
    {
      std::lock_guard deviceLock(device->mutex);
      if (!device->attached || device->silent || !device->openMode) {
        return;
      }
    }
    device->route.postReport(device, reportID, report, timeStamp);
  };
  auto postManagerPaths = [&] {
    for (const auto& manager : shared_->liveManagers()) {
      HidManagerRoute::postReport(manager, device, reportID, report, timeStamp);
    }
  };
  if (shared_->devicePathFirst) {
    postDevicePath();
    postManagerPaths();
  } else {
    postManagerPaths();
    postDevicePath();
  }
}

void SimHidManagerSystem::setDevicePathFirst(bool first) {
  std::lock_guard lock(shared_->mutex);
  shared_->devicePathFirst = first;
}

void SimHidManagerSystem::silenceDevicePath(const std::shared_ptr<HidDevice>& device, bool silent) {
  if (auto sim = simDevice(device)) {
    std::lock_guard lock(sim->mutex);
    sim->silent = silent;
  }
}

void SimHidManagerSystem::failNextManagerOpen(std::int32_t code) {
  std::lock_guard lock(shared_->mutex);
  shared_->nextManagerOpenFailure = code;
}

void SimHidManagerSystem::scriptDeviceOpen(const std::shared_ptr<HidDevice>& device,
                                           HidOpenMode mode, std::int32_t code) {
  if (auto sim = simDevice(device)) {
    std::lock_guard lock(sim->mutex);
    sim->openResults[mode] = code;
  }
}

void SimHidManagerSystem::scriptMatchResult(const std::shared_ptr<HidDevice>& device,
                                            std::int32_t result) {
  if (auto sim = simDevice(device)) {
    std::lock_guard lock(sim->mutex);
    sim->matchResult = result;
  }
}

std::optional<HidOpenMode> SimHidManagerSystem::openMode(
    const std::shared_ptr<HidDevice>& device) const {
  auto sim = simDevice(device);
  if (!sim) {
    return std::nullopt;
  }
  std::lock_guard lock(sim->mutex);
  return sim->openMode;
}

bool SimHidManagerSystem::hasDeviceReportCallback(const std::shared_ptr<HidDevice>& device) const {
  auto sim = simDevice(device);
  return sim && sim->route.hasCallback();
}

std::size_t SimHidManagerSystem::openManagerCount() const {
  std::lock_guard lock(shared_->mutex);
  std::size_t count = 0;
  for (const auto& manager : shared_->liveManagers()) {
    std::lock_guard managerLock(manager->mutex);
    count += manager->open ? 1 : 0;
  }
  return count;
}

}  // namespace lumaro::platform
