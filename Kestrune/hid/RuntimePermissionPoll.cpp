#include "Kestrune/hid/RuntimePermissionPoll.h"

#include <map>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid/HIDRemoteScheduling.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kPermissionPollIntervalMilliseconds = 1000;

std::string permissionFlag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

RuntimePermissionReader::RuntimePermissionReader(lumaro::WorkQueue& queue,
                                                 lumaro::MainQueue& mainQueue,
                                                 Query inputMonitoring, Query accessibility)
    : queue_(queue),
      mainQueue_(mainQueue),
      inputMonitoring_(std::move(inputMonitoring)),
      accessibility_(std::move(accessibility)) {}

RuntimePermissionReader::~RuntimePermissionReader() {
  if (!queue_.isCurrent()) {
    queue_.sync([] {});
  }
}

std::unique_ptr<RuntimePermissionReader> RuntimePermissionReader::system(
    lumaro::WorkQueue& queue, lumaro::MainQueue& mainQueue,
    const lumaro::platform::HidManagerSystem& hid,
    const lumaro::platform::Accessibility& accessibility) {
  return std::make_unique<RuntimePermissionReader>(
      queue, mainQueue, [&hid] { return hid.checkListenAccess(); },
      [&accessibility] { return accessibility.isProcessTrusted(); });
}

void RuntimePermissionReader::query(bool needsAccessibility,
                                    std::function<void(RuntimePermissionSnapshot)> completion) {
  queue_.post([this, needsAccessibility, completion = std::move(completion)]() mutable {
    RuntimePermissionSnapshot snapshot;
    snapshot.inputMonitoringGranted = inputMonitoring_();
    snapshot.accessibilityTrusted = needsAccessibility && accessibility_();
    mainQueue_.post([completion = std::move(completion), snapshot] { completion(snapshot); });
  });
}

struct RuntimePermissionPoll::Core : std::enable_shared_from_this<Core> {
  Core(lumaro::MainQueue& mainQueue, PermissionQuery query)
      : mainQueue(mainQueue), permissionQuery(std::move(query)) {}

  struct Subscriber {
    bool needsAccessibility = false;
    Handler handler;
    std::optional<bool> lastValue;
  };
  enum class TaskPhase { running, idle, starting };

  lumaro::MainQueue& mainQueue;
  PermissionQuery permissionQuery;

  std::mutex lock;
  std::map<std::uint64_t, Subscriber> subscribers;  // by token, in subscription order
  std::uint64_t nextToken = 0;
  TaskPhase taskPhase = TaskPhase::idle;
  HIDRemoteScheduledTask task;  // the repeating timer while running
  std::uint64_t generation = 0;
  bool queryInFlight = false;

  static void log(std::string line) { lumaro::writeLog(std::move(line)); }

  std::uint64_t subscribe(bool needsAccessibility, Handler handler) {
    std::unique_lock guard(lock);
    const std::uint64_t token = ++nextToken;
    subscribers.emplace(token, Subscriber{needsAccessibility, std::move(handler), std::nullopt});
    const std::size_t count = subscribers.size();
    bool timerStarted = false;
    if (taskPhase == TaskPhase::idle) {
      const std::uint64_t started = ++generation;
      taskPhase = TaskPhase::starting;
      guard.unlock();
      startPolling(started);
      timerStarted = true;
    } else {
      guard.unlock();
    }
    log("RUNTIME PERMISSION POLL phase=subscribed result=active subscriber_count=" +
        std::to_string(count) + " timer_started=" + permissionFlag(timerStarted));
    return token;
  }

  void startPolling(std::uint64_t started) {
    const lumaro::Duration interval = hidDelay(kPermissionPollIntervalMilliseconds);
    HIDRemoteScheduledTask timer =
        mainQueue.scheduleRepeating(interval, interval, [weak = weak_from_this(), started] {
          if (auto core = weak.lock()) {
            core->poll(started);
          }
        });
    std::unique_lock guard(lock);
    if (!subscribers.empty() && started == generation && taskPhase == TaskPhase::starting) {
      taskPhase = TaskPhase::running;
      task = timer;
      return;
    }
    guard.unlock();
    timer.cancel();
  }

  void poll(std::uint64_t tickGeneration) {
    std::vector<std::uint64_t> tokens;
    bool needsAccessibility = false;
    {
      std::lock_guard guard(lock);
      if (tickGeneration != generation || subscribers.empty() || queryInFlight) {
        return;
      }
      queryInFlight = true;
      for (const auto& [token, subscriber] : subscribers) {
        tokens.push_back(token);
        needsAccessibility = needsAccessibility || subscriber.needsAccessibility;
      }
    }
    permissionQuery(needsAccessibility, [weak = weak_from_this(), tokens = std::move(tokens),
                                         tickGeneration](RuntimePermissionSnapshot snapshot) {
      if (auto core = weak.lock()) {
        core->deliver(snapshot, tokens, tickGeneration);
      }
    });
  }

  void deliver(RuntimePermissionSnapshot snapshot, const std::vector<std::uint64_t>& tokens,
               std::uint64_t answerGeneration) {
    std::uint64_t current = 0;
    {
      std::lock_guard guard(lock);
      queryInFlight = false;
      current = generation;
    }
    if (answerGeneration != current) {
      log("RUNTIME PERMISSION POLL phase=ignored reason=stale_generation generation=" +
          std::to_string(answerGeneration));
      return;
    }
    for (const std::uint64_t token : tokens) {
      Handler handler;
      bool granted = false;
      {
        std::lock_guard guard(lock);
        auto found = subscribers.find(token);
        if (generation != answerGeneration || found == subscribers.end()) {
          continue;
        }
        Subscriber& subscriber = found->second;
        granted = snapshot.inputMonitoringGranted &&
                  (snapshot.accessibilityTrusted || !subscriber.needsAccessibility);
        if (subscriber.lastValue == granted) {
          continue;
        }
        subscriber.lastValue = granted;
        handler = subscriber.handler;
      }
      if (handler) {
        handler(granted);
      }
    }
  }

  void unsubscribe(std::uint64_t token) {
    std::unique_lock guard(lock);
    if (subscribers.erase(token) == 0) {
      return;
    }
    const std::size_t remaining = subscribers.size();
    bool timerStopped = false;
    if (remaining == 0) {
      HIDRemoteScheduledTask taken;
      if (taskPhase == TaskPhase::running) {
        taken = std::exchange(task, HIDRemoteScheduledTask());
        timerStopped = true;
      }
      taskPhase = TaskPhase::idle;
      guard.unlock();
      taken.cancel();
    } else {
      guard.unlock();
    }
    log(std::string("RUNTIME PERMISSION POLL phase=unsubscribed result=") +
        (remaining == 0 ? "stopped" : "active") + " subscriber_count=" + std::to_string(remaining) +
        " timer_stopped=" + permissionFlag(timerStopped));
  }

  void stopTimer() {
    HIDRemoteScheduledTask taken;
    {
      std::lock_guard guard(lock);
      taken = std::exchange(task, HIDRemoteScheduledTask());
    }
    taken.cancel();
  }
};

RuntimePermissionPoll::RuntimePermissionPoll(lumaro::MainQueue& mainQueue,
                                             PermissionQuery permissionQuery)
    : core_(std::make_shared<Core>(mainQueue, std::move(permissionQuery))) {}

RuntimePermissionPoll::~RuntimePermissionPoll() {
  core_->stopTimer();
}

std::unique_ptr<RuntimePermissionPoll::Subscription> RuntimePermissionPoll::subscribe(
    bool needsAccessibility, Handler handler) {
  const std::uint64_t token = core_->subscribe(needsAccessibility, std::move(handler));
  return std::make_unique<Subscription>(core_, token);
}

RuntimePermissionPoll::Subscription::Subscription(std::shared_ptr<Core> owner, std::uint64_t token)
    : owner_(std::move(owner)), token_(token) {}

RuntimePermissionPoll::Subscription::~Subscription() {
  cancel();
}

void RuntimePermissionPoll::Subscription::cancel() {
  std::shared_ptr<Core> owner;
  std::optional<std::uint64_t> token;
  {
    std::lock_guard guard(lock_);
    if (!owner_ || !token_) {
      return;
    }
    owner = std::exchange(owner_, nullptr);
    token = std::exchange(token_, std::nullopt);
  }
  owner->unsubscribe(*token);
}

}  // namespace kestrune
