#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "Platform/hid_devices/sim/SimHidDeviceLister.h"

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
    std::lock_guard lock(mutex);
    registration = {buffer, length, callback, context};
    ++registrationSerial;
  }

  void schedule(const HidRunLoop& loop) override {
    std::lock_guard lock(mutex);
    scheduled = loop;
  }

  void unschedule(const HidRunLoop& loop) override {
    std::lock_guard lock(mutex);
    if (scheduled == loop) {
      scheduled.reset();
    }
  }

  struct Registration {
    std::uint8_t* buffer = nullptr;
    std::size_t length = 0;
    HidReportCallback callback = nullptr;
    void* context = nullptr;
  };

  mutable std::mutex mutex;
  bool attached = true;
  bool silent = false;
  std::int32_t matchResult = kHidSuccess;
  std::map<HidOpenMode, std::int32_t> openResults;
  std::optional<HidOpenMode> openMode;
  Registration registration;
  std::uint64_t registrationSerial = 0;
  std::optional<HidRunLoop> scheduled;

 private:
  const HidDeviceProperties properties_;
};

std::shared_ptr<SimHidRemoteDevice> simDevice(const std::shared_ptr<HidDevice>& device) {
  return std::dynamic_pointer_cast<SimHidRemoteDevice>(device);
}

bool simHidMatches(const HidDeviceProperties& matching, const HidDeviceProperties& device) {
  return std::ranges::all_of(matching.properties, [&](const auto& entry) {
    const auto found = device.properties.find(entry.first);
    return found != device.properties.end() && found->second == entry.second;
  });
}

// A manager's state, shared with the tasks it posts so that they can re-check it on the loop.
struct SimHidManagerState {
  std::mutex mutex;
  HidManager* self = nullptr;
  HidDeviceProperties matching;
  HidDeviceCallback matched = nullptr;
  void* matchedContext = nullptr;
  HidDeviceCallback removed = nullptr;
  void* removedContext = nullptr;
  HidReportCallback report = nullptr;
  void* reportContext = nullptr;
  std::optional<HidRunLoop> scheduled;
  bool open = false;
  // Bumped by every open and close: a task posted in one open session never runs in another.
  std::uint64_t session = 0;
  std::set<std::uintptr_t> matchedDevices;
};

}  // namespace sim_hid_manager_detail

using sim_hid_manager_detail::simDevice;
using sim_hid_manager_detail::SimHidManagerState;
using sim_hid_manager_detail::simHidMatches;
using sim_hid_manager_detail::SimHidRemoteDevice;

struct SimHidManagerSystem::Shared {
  explicit Shared(SimHidDeviceLister& lister) : lister(lister) {}

  SimHidDeviceLister& lister;
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<SimHidRemoteDevice>> devices;
  std::vector<std::weak_ptr<SimHidManagerState>> managers;
  std::optional<std::int32_t> nextManagerOpenFailure;
  bool devicePathFirst = true;
  std::atomic<HidListenAccess> listenAccess{HidListenAccess::granted};
  std::atomic<bool> deviceCallbacks{true};
  std::atomic<int> listenAccessRequests{0};
  HidTimeBase timeBase;

  // Posts a matched or removed callback of the manager for the device, to run only while the
  // manager is still in the same open session on the same loop. Called with the manager's lock.
  static void postDeviceCallback(const std::shared_ptr<SimHidManagerState>& manager,
                                 const std::shared_ptr<SimHidRemoteDevice>& device, bool matched) {
    if (!manager->scheduled) {
      return;
    }
    const HidRunLoop loop = *manager->scheduled;
    loop.post([weak = std::weak_ptr(manager), device, matched, loop, session = manager->session] {
      auto state = weak.lock();
      if (!state) {
        return;
      }
      std::unique_lock lock(state->mutex);
      if (!state->open || state->session != session || state->scheduled != loop) {
        return;
      }
      const HidDeviceCallback callback = matched ? state->matched : state->removed;
      void* context = matched ? state->matchedContext : state->removedContext;
      HidManager* sender = state->self;
      lock.unlock();
      std::int32_t result = kHidSuccess;
      if (matched) {
        std::lock_guard deviceLock(device->mutex);
        result = device->matchResult;
      }
      if (callback) {
        callback(context, result, sender, device);
      }
    });
  }

  std::vector<std::shared_ptr<SimHidManagerState>> liveManagers() {
    std::vector<std::shared_ptr<SimHidManagerState>> live;
    std::erase_if(managers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : managers) {
      if (auto state = weak.lock()) {
        live.push_back(std::move(state));
      }
    }
    return live;
  }
};

namespace {

class SimHidManagerObject final : public HidManager {
 public:
  explicit SimHidManagerObject(std::shared_ptr<SimHidManagerSystem::Shared> system)
      : system_(std::move(system)), state_(std::make_shared<SimHidManagerState>()) {
    state_->self = this;
    std::lock_guard lock(system_->mutex);
    system_->managers.push_back(state_);
  }

  ~SimHidManagerObject() override {
    std::lock_guard lock(state_->mutex);
    state_->open = false;
    state_->self = nullptr;
  }

  void setDeviceMatching(HidDeviceProperties matching) override {
    std::lock_guard lock(state_->mutex);
    state_->matching = std::move(matching);
  }
  void registerDeviceMatchingCallback(HidDeviceCallback callback, void* context) override {
    std::lock_guard lock(state_->mutex);
    state_->matched = callback;
    state_->matchedContext = context;
  }
  void registerDeviceRemovalCallback(HidDeviceCallback callback, void* context) override {
    std::lock_guard lock(state_->mutex);
    state_->removed = callback;
    state_->removedContext = context;
  }
  void registerInputReportCallback(HidReportCallback callback, void* context) override {
    std::lock_guard lock(state_->mutex);
    state_->report = callback;
    state_->reportContext = context;
  }
  void schedule(const HidRunLoop& loop) override {
    std::lock_guard lock(state_->mutex);
    state_->scheduled = loop;
  }
  void unschedule(const HidRunLoop& loop) override {
    std::lock_guard lock(state_->mutex);
    if (state_->scheduled == loop) {
      state_->scheduled.reset();
    }
  }

  std::int32_t open(HidOpenMode) override {
    std::lock_guard systemLock(system_->mutex);
    if (auto failure = std::exchange(system_->nextManagerOpenFailure, std::nullopt)) {
      return *failure;
    }
    std::lock_guard lock(state_->mutex);
    if (state_->open) {
      return kHidSuccess;
    }
    state_->open = true;
    ++state_->session;
    for (const auto& device : system_->devices) {
      if (simHidMatches(state_->matching, device->properties())) {
        state_->matchedDevices.insert(device->identity());
        SimHidManagerSystem::Shared::postDeviceCallback(state_, device, true);
      }
    }
    return kHidSuccess;
  }

  std::int32_t close() override {
    std::lock_guard lock(state_->mutex);
    state_->open = false;
    ++state_->session;
    state_->matchedDevices.clear();
    return kHidSuccess;
  }

 private:
  std::shared_ptr<SimHidManagerSystem::Shared> system_;
  std::shared_ptr<SimHidManagerState> state_;
};

}  // namespace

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
  return std::make_unique<SimHidManagerObject>(shared_);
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
    if (manager->open && simHidMatches(manager->matching, device->properties())) {
      manager->matchedDevices.insert(device->identity());
      Shared::postDeviceCallback(manager, device, true);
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
      Shared::postDeviceCallback(manager, device, false);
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
    std::lock_guard deviceLock(device->mutex);
    if (!device->attached || device->silent || !device->openMode || !device->scheduled ||
        !device->registration.callback) {
      return;
    }
    const HidRunLoop loop = *device->scheduled;
    loop.post([device, report, reportID, timeStamp, loop, serial = device->registrationSerial] {
      std::unique_lock deviceLock(device->mutex);
      if (device->registrationSerial != serial || device->scheduled != loop ||
          !device->registration.callback) {
        return;
      }
      const auto registration = device->registration;
      deviceLock.unlock();
      // Read into the caller's buffer, as the system's layer does.
      const std::size_t length = std::min(registration.length, report->size());
      if (length > 0) {
        std::memcpy(registration.buffer, report->data(), length);
      }
      registration.callback(registration.context, kHidSuccess, device, HidReportType::input,
                            reportID, registration.buffer, static_cast<std::ptrdiff_t>(length),
                            timeStamp);
    });
  };
  auto postManagerPaths = [&] {
    for (const auto& manager : shared_->liveManagers()) {
      std::lock_guard managerLock(manager->mutex);
      if (!manager->open || !manager->scheduled ||
          !manager->matchedDevices.contains(device->identity())) {
        continue;
      }
      const HidRunLoop loop = *manager->scheduled;
      loop.post([weak = std::weak_ptr(manager), device, report, reportID, timeStamp, loop,
                 session = manager->session] {
        auto state = weak.lock();
        if (!state) {
          return;
        }
        std::unique_lock managerLock(state->mutex);
        if (!state->open || state->session != session || state->scheduled != loop ||
            !state->report) {
          return;
        }
        const HidReportCallback callback = state->report;
        void* context = state->reportContext;
        managerLock.unlock();
        const std::vector<std::uint8_t> copy = *report;
        callback(context, kHidSuccess, device, HidReportType::input, reportID, copy.data(),
                 static_cast<std::ptrdiff_t>(copy.size()), timeStamp);
      });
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
  if (!sim) {
    return false;
  }
  std::lock_guard lock(sim->mutex);
  return sim->registration.callback != nullptr;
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
