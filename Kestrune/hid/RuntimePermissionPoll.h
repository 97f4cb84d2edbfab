#pragma once

// Watches, once a second, the two permissions a running HID monitor needs (listening to input
// devices, and Accessibility for those that ask) on behalf of any number of subscribers, and
// tells each subscriber only when its answer changes. One poll for the application, made by the
// composition root and passed by reference. The first answer comes from the first tick, one
// second after the timer starts, never from inside subscribe(). Each timer start is a
// generation: an answer of an earlier one is logged as stale and dropped. Subscribe, cancel,
// ticks and answers on the main queue; handlers and the log are called without the lock held,
// so a handler may cancel its own subscription.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class Accessibility;
class HidManagerSystem;
}  // namespace lumaro::platform

namespace kestrune {

struct RuntimePermissionSnapshot {
  bool inputMonitoringGranted = false;
  // False whenever the asker did not need Accessibility.
  bool accessibilityTrusted = false;

  friend bool operator==(const RuntimePermissionSnapshot&,
                         const RuntimePermissionSnapshot&) = default;
};

// Asks the host for both permissions on a work queue of its own (the composition root's
// "Kestrune.runtimePermissions") and answers on the main queue. The queries must be callable
// from that queue's thread.
class RuntimePermissionReader final {
 public:
  using Query = std::function<bool()>;

  static constexpr std::string_view queueLabel = "Kestrune.runtimePermissions";

  // Both queues outlive the reader.
  RuntimePermissionReader(lumaro::WorkQueue& queue, lumaro::MainQueue& mainQueue,
                          Query inputMonitoring, Query accessibility);
  // Listen access of the HID layer and the accessibility trust check; both must outlive it.
  static std::unique_ptr<RuntimePermissionReader> system(
      lumaro::WorkQueue& queue, lumaro::MainQueue& mainQueue,
      const lumaro::platform::HidManagerSystem& hid,
      const lumaro::platform::Accessibility& accessibility);
  // Finishes the questions already asked: their answers are on the main queue afterwards.
  ~RuntimePermissionReader();
  RuntimePermissionReader(const RuntimePermissionReader&) = delete;
  RuntimePermissionReader& operator=(const RuntimePermissionReader&) = delete;

  // Any thread. Accessibility is asked only when needed (false otherwise).
  void query(bool needsAccessibility, std::function<void(RuntimePermissionSnapshot)> completion);

 private:
  lumaro::WorkQueue& queue_;
  lumaro::MainQueue& mainQueue_;
  Query inputMonitoring_;
  Query accessibility_;
};

class RuntimePermissionPoll final {
 public:
  using PermissionQuery = std::function<void(
      bool needsAccessibility, std::function<void(RuntimePermissionSnapshot)> completion)>;
  using Handler = std::function<void(bool granted)>;

  // The queue must outlive the poll and every subscription. Its lines go to the log.
  RuntimePermissionPoll(lumaro::MainQueue& mainQueue, PermissionQuery permissionQuery);
  RuntimePermissionPoll(const RuntimePermissionPoll&) = delete;
  RuntimePermissionPoll& operator=(const RuntimePermissionPoll&) = delete;
  // Stops the timer; subscriptions that remain are harmless and hear nothing more.
  ~RuntimePermissionPoll();

  struct Core;

  // A subscriber's hold on the poll: cancel() (or destruction) removes the subscriber; the
  // second and later cancels do nothing.
  class Subscription final {
   public:
    Subscription(std::shared_ptr<Core> owner, std::uint64_t token);
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();
    void cancel();

   private:
    std::mutex lock_;
    std::shared_ptr<Core> owner_;
    std::optional<std::uint64_t> token_;
  };

  // The handler hears true when the input permission is granted and, when it asks for it,
  // Accessibility too; false otherwise.
  std::unique_ptr<Subscription> subscribe(bool needsAccessibility, Handler handler);

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace kestrune
