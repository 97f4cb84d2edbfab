#include "Platform/dbus/linux/BusEventLoop.h"

#include <systemd/sd-event.h>

#include "Platform/poll/PollThread.h"

namespace lumaro::platform {

namespace {

constexpr const char* kThreadName = "Lumaro.DBus";

}  // namespace

// The loop's driver on the thread, after sd-event's own steps: prepare (are sources pending?),
// a wait on the loop's descriptor (its timers are in it too) only when none are, then wait and
// dispatch. Owns the loop, and frees it on the thread as the thread ends.
struct BusEventLoop::Driver final : public PollThread::Body {
  explicit Driver(sd_event* event) : event(event) {}
  ~Driver() override { sd_event_unref(event); }

  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>& timeout) override {
    const int prepared = sd_event_prepare(event);
    if (prepared < 0) {
      return false;
    }
    armed = prepared == 0;
    if (armed) {
      waits.push_back({sd_event_get_fd(event), POLLIN, 0});
    } else {
      timeout = Duration::zero();
    }
    return true;
  }

  bool dispatch(std::span<const pollfd>) override {
    // An armed loop must hear whether anything came, even when the thread was only woken.
    if (armed) {
      const int waited = sd_event_wait(event, 0);
      if (waited < 0) {
        return false;
      }
      if (waited == 0) {
        return true;
      }
    }
    return sd_event_dispatch(event) >= 0;
  }

  sd_event* const event;
  bool armed = false;
};

BusEventLoop::BusEventLoop() : thread_(std::make_unique<PollThread>(kThreadName)) {
  sd_event* event = nullptr;
  if (sd_event_new(&event) < 0) {
    return;
  }
  auto driver = std::make_shared<Driver>(event);
  if (thread_->start(driver)) {
    event_ = event;
  }
}

BusEventLoop::~BusEventLoop() {
  thread_->stop(kStopBound);
}

bool BusEventLoop::isRunning() const {
  return thread_->isRunning();
}

bool BusEventLoop::isCurrent() const {
  return thread_->isCurrent();
}

bool BusEventLoop::post(std::function<void(sd_event* event)> work) {
  return thread_->post([event = event_, work = std::move(work)] { work(event); });
}

bool BusEventLoop::performAndWait(Duration bound, std::function<void(sd_event* event)> work) {
  return thread_->performAndWait(bound, [event = event_, work = std::move(work)] { work(event); });
}

}  // namespace lumaro::platform
