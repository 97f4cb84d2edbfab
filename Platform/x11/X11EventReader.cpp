#include "Platform/x11/X11EventReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Foundation/dispatch/SerialQueue.h"
#include "Platform/x11/X11Connection.h"

namespace lumaro::platform {

struct X11EventReader::State {
  std::shared_ptr<X11Connection> connection;
  std::string threadName;
  Handler handler;
  int wakeUp = -1;  // an eventfd: nudges and the stop request
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool stopping = false;
  bool exited = false;

  ~State() {
    if (wakeUp >= 0) {
      ::close(wakeUp);
    }
  }

  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  void run() {
    setCurrentThreadName(threadName);
    xcb_connection_t* xcb = connection->get();
    while (!isStopping()) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
        handler(event);
        std::free(event);
      }
      if (xcb_connection_has_error(xcb) != 0) {
        handler(nullptr);
        break;
      }
      pollfd waits[2] = {{xcb_get_file_descriptor(xcb), POLLIN, 0}, {wakeUp, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
        break;
      }
      if ((waits[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wakeUp, &count, sizeof count);
      }
    }
    std::lock_guard lock(mutex);
    exited = true;
    changed.notify_all();
  }
};

X11EventReader::X11EventReader(std::shared_ptr<X11Connection> connection, std::string threadName,
                               Handler handler)
    : state_(std::make_shared<State>()) {
  state_->connection = std::move(connection);
  state_->threadName = std::move(threadName);
  state_->handler = std::move(handler);
}

X11EventReader::~X11EventReader() {
  stop();
}

bool X11EventReader::start() {
  std::lock_guard lock(state_->mutex);
  if (state_->started) {
    return !state_->exited;
  }
  state_->wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->wakeUp < 0) {
    return false;
  }
  state_->started = true;
  std::thread([state = state_] { state->run(); }).detach();
  return true;
}

bool X11EventReader::stop(Duration bound) {
  std::unique_lock lock(state_->mutex);
  if (!state_->started) {
    return true;
  }
  state_->stopping = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(state_->wakeUp, &one, sizeof one);
  return state_->changed.wait_for(lock, bound, [this] { return state_->exited; });
}

void X11EventReader::nudge() {
  std::lock_guard lock(state_->mutex);
  if (state_->started && !state_->exited) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(state_->wakeUp, &one, sizeof one);
  }
}

}  // namespace lumaro::platform
