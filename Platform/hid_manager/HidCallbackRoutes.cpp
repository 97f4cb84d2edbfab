#include "Platform/hid_manager/HidCallbackRoutes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumaro::platform {

bool hidPropertiesMatch(const HidDeviceProperties& matching, const HidDeviceProperties& device) {
  return std::ranges::all_of(matching.properties, [&](const auto& entry) {
    const auto found = device.properties.find(entry.first);
    return found != device.properties.end() && found->second == entry.second;
  });
}

std::vector<std::shared_ptr<HidManagerRoute>> liveHidManagerRoutes(
    std::vector<std::weak_ptr<HidManagerRoute>>& routes) {
  std::vector<std::shared_ptr<HidManagerRoute>> live;
  std::erase_if(routes, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : routes) {
    if (auto route = weak.lock()) {
      live.push_back(std::move(route));
    }
  }
  return live;
}

bool HidManagerRoute::beginSession() {
  if (open) {
    return false;
  }
  open = true;
  ++session;
  return true;
}

std::set<std::uintptr_t> HidManagerRoute::endSession() {
  if (!open) {
    return {};
  }
  open = false;
  ++session;
  return std::exchange(matchedDevices, {});
}

void HidManagerRoute::postDeviceCallback(const std::shared_ptr<HidManagerRoute>& route,
                                         std::shared_ptr<HidDevice> device, bool matched,
                                         std::int32_t result) {
  if (!route->scheduled) {
    return;
  }
  const HidRunLoop loop = *route->scheduled;
  loop.post([weak = std::weak_ptr(route), device = std::move(device), matched, result, loop,
             session = route->session] {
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
    if (callback) {
      callback(context, result, sender, device);
    }
  });
}

void HidManagerRoute::postReport(const std::shared_ptr<HidManagerRoute>& route,
                                 const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
                                 const std::shared_ptr<const std::vector<std::uint8_t>>& report,
                                 std::uint64_t timeStamp) {
  std::lock_guard lock(route->mutex);
  if (!route->open || !route->scheduled || !route->matchedDevices.contains(device->identity())) {
    return;
  }
  const HidRunLoop loop = *route->scheduled;
  loop.post([weak = std::weak_ptr(route), device, report, reportID, timeStamp, loop,
             session = route->session] {
    auto state = weak.lock();
    if (!state) {
      return;
    }
    std::unique_lock stateLock(state->mutex);
    if (!state->open || state->session != session || state->scheduled != loop || !state->report) {
      return;
    }
    const HidReportCallback callback = state->report;
    void* context = state->reportContext;
    stateLock.unlock();
    const std::vector<std::uint8_t> copy = *report;
    callback(context, kHidSuccess, device, HidReportType::input, reportID, copy.data(),
             static_cast<std::ptrdiff_t>(copy.size()), timeStamp);
  });
}

void HidDeviceRoute::registerCallback(std::uint8_t* buffer, std::size_t length,
                                      HidReportCallback callback, void* context) {
  std::lock_guard lock(state_->mutex);
  state_->registration = {buffer, length, callback, context};
  ++state_->serial;
}

void HidDeviceRoute::schedule(const HidRunLoop& loop) {
  std::lock_guard lock(state_->mutex);
  state_->scheduled = loop;
}

void HidDeviceRoute::unschedule(const HidRunLoop& loop) {
  std::lock_guard lock(state_->mutex);
  if (state_->scheduled == loop) {
    state_->scheduled.reset();
  }
}

bool HidDeviceRoute::hasCallback() const {
  std::lock_guard lock(state_->mutex);
  return state_->registration.callback != nullptr;
}

void HidDeviceRoute::postReport(const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
                                const std::shared_ptr<const std::vector<std::uint8_t>>& report,
                                std::uint64_t timeStamp) const {
  std::lock_guard lock(state_->mutex);
  if (!state_->scheduled || !state_->registration.callback) {
    return;
  }
  const HidRunLoop loop = *state_->scheduled;
  loop.post([state = state_, device, report, reportID, timeStamp, loop, serial = state_->serial] {
    std::unique_lock stateLock(state->mutex);
    if (state->serial != serial || state->scheduled != loop || !state->registration.callback) {
      return;
    }
    const Registration registration = state->registration;
    stateLock.unlock();
    // Read into the caller's buffer, as the system's layer does.
    const std::size_t length = std::min(registration.length, report->size());
    if (length > 0) {
      std::memcpy(registration.buffer, report->data(), length);
    }
    registration.callback(registration.context, kHidSuccess, device, HidReportType::input, reportID,
                          registration.buffer, static_cast<std::ptrdiff_t>(length), timeStamp);
  });
}

namespace {

class RoutedHidManager final : public HidManager {
 public:
  RoutedHidManager(std::shared_ptr<HidManagerBackend> backend,
                   std::shared_ptr<HidManagerRoute> route)
      : backend_(std::move(backend)), route_(std::move(route)) {
    std::lock_guard lock(route_->mutex);
    route_->self = this;
  }

  ~RoutedHidManager() override {
    close();
    std::lock_guard lock(route_->mutex);
    route_->self = nullptr;
  }

  void setDeviceMatching(HidDeviceProperties matching) override {
    std::lock_guard lock(route_->mutex);
    route_->matching = std::move(matching);
  }
  void registerDeviceMatchingCallback(HidDeviceCallback callback, void* context) override {
    std::lock_guard lock(route_->mutex);
    route_->matched = callback;
    route_->matchedContext = context;
  }
  void registerDeviceRemovalCallback(HidDeviceCallback callback, void* context) override {
    std::lock_guard lock(route_->mutex);
    route_->removed = callback;
    route_->removedContext = context;
  }
  void registerInputReportCallback(HidReportCallback callback, void* context) override {
    std::lock_guard lock(route_->mutex);
    route_->report = callback;
    route_->reportContext = context;
  }
  void schedule(const HidRunLoop& loop) override {
    std::lock_guard lock(route_->mutex);
    route_->scheduled = loop;
  }
  void unschedule(const HidRunLoop& loop) override {
    std::lock_guard lock(route_->mutex);
    if (route_->scheduled == loop) {
      route_->scheduled.reset();
    }
  }

  std::int32_t open(HidOpenMode) override { return backend_->openManager(route_); }

  std::int32_t close() override {
    backend_->closeManager(route_);
    return kHidSuccess;
  }

 private:
  std::shared_ptr<HidManagerBackend> backend_;
  std::shared_ptr<HidManagerRoute> route_;
};

}  // namespace

std::unique_ptr<HidManager> makeRoutedHidManager(std::shared_ptr<HidManagerBackend> backend,
                                                 std::shared_ptr<HidManagerRoute> route) {
  return std::make_unique<RoutedHidManager>(std::move(backend), std::move(route));
}

}  // namespace lumaro::platform
