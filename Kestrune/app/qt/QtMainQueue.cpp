#include "Kestrune/app/qt/QtMainQueue.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "Foundation/dispatch/TimerQueue.h"

namespace kestrune {

using lumaro::Duration;
using lumaro::MonotonicTime;
using lumaro::TimerQueue;
using lumaro::WorkItem;

namespace {

// Qt timers count whole milliseconds in an int: a wait is rounded up, so that nothing fires
// early, and cut to an hour, after which the timer is simply armed again.
std::chrono::milliseconds timerInterval(Duration wait) {
  wait = std::clamp<Duration>(wait, Duration::zero(), std::chrono::hours(1));
  return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

}  // namespace

// Owns the queued work and the Qt timer that wakes the event loop for it. Lives on the queue's
// thread; add() may be called from any thread.
class QtMainQueue::Dispatcher final : public QObject {
 public:
  explicit Dispatcher(const lumaro::Clock& clock) : clock_(clock) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { dispatch(); });
  }

  ~Dispatcher() override {
    std::vector<TimerQueue::Entry> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped = timers_.takeAll();
    }
    for (auto& entry : dropped) {
      entry.item.cancel();
    }
  }

  WorkItem add(Duration delay, std::optional<Duration> interval, std::function<void()> work,
               bool onQueueThread) {
    WorkItem item;
    bool postWake = false;
    {
      std::lock_guard lock(mutex_);
      item =
          timers_.add(TimerQueue::deadlineAfter(clock_.uptime(), delay), interval, std::move(work));
      if (!onQueueThread) {
        postWake = !std::exchange(wakePosted_, true);
      }
    }
    if (onQueueThread) {
      arm();
    } else if (postWake) {
      // One wake-up at a time is enough: it arms the timer for whatever is queued by then.
      QMetaObject::invokeMethod(
          this,
          [this] {
            {
              std::lock_guard lock(mutex_);
              wakePosted_ = false;
            }
            arm();
          },
          Qt::QueuedConnection);
    }
    return item;
  }

  bool runUntil(MonotonicTime deadline, const std::function<bool()>& done) {
    NestedPass pass{deadline, done, nullptr};
    if (isOver(pass)) {
      return done && done();
    }
    QEventLoop loop;
    pass.loop = &loop;
    passes_.push_back(&pass);

    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    auto armDeadline = [&] { deadlineTimer.start(timerInterval(deadline - clock_.uptime())); };
    QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, [&] {
      if (clock_.uptime() >= deadline) {
        loop.quit();
      } else {
        armDeadline();
      }
    });
    // The condition may turn true without any work of this queue (another thread's doing):
    // it is asked every few milliseconds as well as around each item.
    QTimer poll;
    if (done) {
      QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
          loop.quit();
        }
      });
      poll.start(std::chrono::milliseconds(5));
    }
    armDeadline();
    arm();
    loop.exec();

    passes_.pop_back();
    arm();  // what the pass left is due in the enclosing loop
    return done && done();
  }

  bool hasWorkDue() const {
    std::lock_guard lock(mutex_);
    const std::optional<MonotonicTime> next = timers_.nextDeadline();
    return next && *next <= clock_.uptime();
  }

 private:
  struct NestedPass {
    MonotonicTime deadline;
    const std::function<bool()>& done;
    QEventLoop* loop;
  };

  bool isOver(const NestedPass& pass) const {
    return (pass.done && pass.done()) || clock_.uptime() >= pass.deadline;
  }

  // Ends the innermost nested pass when its condition holds or its deadline has passed.
  bool endedInnermostPass() {
    if (passes_.empty() || !isOver(*passes_.back())) {
      return false;
    }
    passes_.back()->loop->quit();
    return true;
  }

  // Queue thread: the timer for the earliest item, or none.
  void arm() {
    std::optional<MonotonicTime> next;
    {
      std::lock_guard lock(mutex_);
      next = timers_.nextDeadline();
    }
    if (!next) {
      timer_.stop();
      return;
    }
    timer_.start(timerInterval(*next - clock_.uptime()));
  }

  // Queue thread: runs the earliest due item, one per turn of the event loop. A nested pass
  // asks its condition and deadline before each item.
  void dispatch() {
    if (endedInnermostPass()) {
      return;
    }
    std::optional<TimerQueue::Entry> entry;
    {
      std::lock_guard lock(mutex_);
      entry = timers_.takeDue(clock_.uptime());
      if (entry && entry->interval) {
        timers_.rearm(*entry);  // before it runs, so that it may cancel itself
      }
    }
    if (entry) {
      TimerQueue::perform(*entry);
    }
    if (endedInnermostPass()) {
      return;
    }
    arm();
  }

  const lumaro::Clock& clock_;
  mutable std::mutex mutex_;
  TimerQueue timers_;
  bool wakePosted_ = false;
  QTimer timer_;
  std::vector<NestedPass*> passes_;  // innermost last
};

QtMainQueue::QtMainQueue() : QtMainQueue(systemClock_) {}

QtMainQueue::QtMainQueue(const lumaro::Clock& clock)
    : clock_(clock),
      owner_(std::this_thread::get_id()),
      dispatcher_(std::make_unique<Dispatcher>(clock_)) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> work) {
  add(Duration::zero(), std::nullopt, std::move(work));
}

WorkItem QtMainQueue::postAfter(Duration delay, std::function<void()> work) {
  return add(delay, std::nullopt, std::move(work));
}

WorkItem QtMainQueue::scheduleRepeating(Duration delay, Duration interval,
                                        std::function<void()> work) {
  return add(delay, interval, std::move(work));
}

bool QtMainQueue::isCurrent() const {
  return std::this_thread::get_id() == owner_;
}

bool QtMainQueue::runUntil(MonotonicTime deadline, const std::function<bool()>& done) {
  return dispatcher_->runUntil(deadline, done);
}

bool QtMainQueue::hasWorkDue() const {
  return dispatcher_->hasWorkDue();
}

WorkItem QtMainQueue::add(Duration delay, std::optional<Duration> interval,
                          std::function<void()> work) {
  return dispatcher_->add(delay, interval, std::move(work), isCurrent());
}

}  // namespace kestrune
