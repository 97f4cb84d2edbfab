#include "Platform/x11/X11EventReader.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "Platform/poll/PollThread.h"
#include "Platform/x11/X11Connection.h"

namespace lumaro::platform {

namespace {

// On the reader thread: every event the connection holds goes to the handler before each wait,
// so events that a request on another thread read off the socket are handed over once the
// thread is nudged.
class X11EventPump final : public PollThread::Body {
 public:
  X11EventPump(std::shared_ptr<X11Connection> connection, X11EventReader::Handler handler)
      : connection_(std::move(connection)), handler_(std::move(handler)) {}

  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>&) override {
    xcb_connection_t* xcb = connection_->get();
    while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
      handler_(event);
      std::free(event);
    }
    if (xcb_connection_has_error(xcb) != 0) {
      handler_(nullptr);
      return false;
    }
    waits.push_back({xcb_get_file_descriptor(xcb), POLLIN, 0});
    return true;
  }

  bool dispatch(std::span<const pollfd>) override { return true; }

 private:
  const std::shared_ptr<X11Connection> connection_;
  const X11EventReader::Handler handler_;
};

}  // namespace

struct X11EventReader::State {
  State(std::shared_ptr<X11Connection> connection, std::string threadName, Handler handler)
      : thread(std::move(threadName)),
        pump(std::make_shared<X11EventPump>(std::move(connection), std::move(handler))) {}

  PollThread thread;
  std::shared_ptr<PollThread::Body> pump;  // until the thread takes it
};

X11EventReader::X11EventReader(std::shared_ptr<X11Connection> connection, std::string threadName,
                               Handler handler)
    : state_(std::make_shared<State>(std::move(connection), std::move(threadName),
                                     std::move(handler))) {}

X11EventReader::~X11EventReader() {
  stop();
}

bool X11EventReader::start() {
  if (!state_->pump) {
    return state_->thread.isRunning();
  }
  return state_->thread.start(std::exchange(state_->pump, nullptr));
}

bool X11EventReader::stop(Duration bound) {
  return state_->thread.stop(bound);
}

void X11EventReader::nudge() {
  state_->thread.wake();
}

}  // namespace lumaro::platform
