#pragma once

// How a HID backend hands its events to callers, the same way for every backend: a manager's
// matched, removed and report callbacks and a device's own report callback are posted to the loop
// they are scheduled on, and re-checked there, so nothing arrives after close, unschedule,
// unregistration or destruction, and a device's report is copied into the registered buffer only
// on the device's loop. A backend keeps one HidManagerRoute per manager (shared with the tasks it
// posts) and one HidDeviceRoute per device, and makes its managers with makeRoutedHidManager().
// Any thread; each route under its own lock, which is never held while a callback runs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Platform/hid_manager/HidManager.h"

namespace lumaro::platform {

// Whether every entry of `matching` is among the device's properties.
bool hidPropertiesMatch(const HidDeviceProperties& matching, const HidDeviceProperties& device);

// One manager's registrations and open session.
struct HidManagerRoute {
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

  // With `mutex` held: opens a new session; false when one is open already.
  bool beginSession();
  // With `mutex` held: ends the open session, answering the devices it had matched (none when
  // no session was open).
  std::set<std::uintptr_t> endSession();

  // Posts the matched (or removed) callback for the device, to run only while the manager is in
  // the same open session on the same loop. Called with `mutex` held.
  static void postDeviceCallback(const std::shared_ptr<HidManagerRoute>& route,
                                 std::shared_ptr<HidDevice> device, bool matched,
                                 std::int32_t result);
  // Posts the report to the manager's callback when the manager is open, scheduled and matched
  // the device; the callback gets a copy of the bytes. Takes `mutex` itself.
  static void postReport(const std::shared_ptr<HidManagerRoute>& route,
                         const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
                         const std::shared_ptr<const std::vector<std::uint8_t>>& report,
                         std::uint64_t timeStamp);
};

// The routes of `routes` whose managers still live, in order; forgets the others.
std::vector<std::shared_ptr<HidManagerRoute>> liveHidManagerRoutes(
    std::vector<std::weak_ptr<HidManagerRoute>>& routes);

// One device's own report callback and the loop it is scheduled on.
class HidDeviceRoute {
 public:
  void registerCallback(std::uint8_t* buffer, std::size_t length, HidReportCallback callback,
                        void* context);
  void schedule(const HidRunLoop& loop);
  void unschedule(const HidRunLoop& loop);
  bool hasCallback() const;

  // Posts the report to the device's callback when it has one and is scheduled; on the loop the
  // registration is checked again and the report written into its buffer, cut to its length.
  void postReport(const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
                  const std::shared_ptr<const std::vector<std::uint8_t>>& report,
                  std::uint64_t timeStamp) const;

 private:
  struct Registration {
    std::uint8_t* buffer = nullptr;
    std::size_t length = 0;
    HidReportCallback callback = nullptr;
    void* context = nullptr;
  };
  struct State {
    std::mutex mutex;
    Registration registration;
    std::uint64_t serial = 0;
    std::optional<HidRunLoop> scheduled;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What a routed manager asks of its backend when it opens and closes. The backend takes its own
// lock before the route's, and so must everything that holds both.
class HidManagerBackend {
 public:
  virtual ~HidManagerBackend() = default;
  // Opens the route unless it is open (beginSession()), matches the devices present against its
  // `matching` and posts their matched callbacks. Answers the open's return code.
  virtual std::int32_t openManager(const std::shared_ptr<HidManagerRoute>& route) = 0;
  // Closes the route if it is open (endSession()) and lets go of what its session held.
  virtual void closeManager(const std::shared_ptr<HidManagerRoute>& route) = 0;
};

// A manager over the routes above: its registrations go into its route, and open and close ask
// the backend. The backend must outlive it.
std::unique_ptr<HidManager> makeRoutedHidManager(std::shared_ptr<HidManagerBackend> backend,
                                                 std::shared_ptr<HidManagerRoute> route);

}  // namespace lumaro::platform
