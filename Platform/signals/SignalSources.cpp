#include "Platform/signals/SignalSources.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Foundation/dispatch/MainQueue.h"
#include "Platform/poll/PollThread.h"

namespace lumaro::platform {

namespace {

// The process's one signal pipe, made on first use and kept open for the life of the
// process, so that a handler running late on another thread never writes into a closed or
// reused descriptor. Both ends are non-blocking: a handler never waits, and a full pipe drops
// a delivery rather than stalling the thread the signal interrupted.
struct SignalPipe {
  int readEnd = -1;
  int writeEnd = -1;
};

const SignalPipe& signalPipe() {
  static const SignalPipe pipe = [] {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::perror("lumaro: the signal pipe cannot be made");
      std::abort();
    }
    return SignalPipe{ends[0], ends[1]};
  }();
  return pipe;
}

std::atomic<int> noteDescriptor{-1};
std::atomic<bool> sourcesActive{false};

// Async-signal-safe: one write of the signal's number, errno left as it was.
void noteSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto written = ::write(noteDescriptor.load(), &byte, 1);
  errno = saved;
}

void drain(int descriptor) {
  unsigned char buffer[64];
  while (::read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

// Main queue only: `cancelled` is set and read there.
struct SignalSources::State {
  Handler handler;
  bool cancelled = false;
};

namespace {

// On the reader thread: each noted delivery becomes work on the main queue.
class SignalReader final : public PollThread::Body {
 public:
  SignalReader(int readEnd, MainQueue& queue, std::shared_ptr<SignalSources::State> state)
      : readEnd_(readEnd), queue_(queue), state_(std::move(state)) {}

  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>&) override {
    waits.push_back({readEnd_, POLLIN, 0});
    return true;
  }

  bool dispatch(std::span<const pollfd> ready) override {
    if (ready[0].revents == 0) {
      return true;
    }
    unsigned char bytes[64];
    const ssize_t count = ::read(readEnd_, bytes, sizeof bytes);
    for (ssize_t i = 0; i < count; ++i) {
      queue_.post([state = state_, signal = static_cast<int>(bytes[i])] {
        if (!state->cancelled) {
          state->handler(signal);
        }
      });
    }
    return true;
  }

 private:
  const int readEnd_;
  MainQueue& queue_;
  const std::shared_ptr<SignalSources::State> state_;
};

}  // namespace

SignalSources::SignalSources(std::vector<int> signals, MainQueue& queue, Handler handler)
    : signals_(std::move(signals)), state_(std::make_shared<State>(State{std::move(handler)})) {
  if (sourcesActive.exchange(true)) {
    std::fputs("lumaro: only one set of signal sources may watch at a time\n", stderr);
    std::abort();
  }
  const SignalPipe& pipe = signalPipe();
  drain(pipe.readEnd);  // what an earlier set of sources left
  noteDescriptor.store(pipe.writeEnd);

  struct sigaction noting {};
  noting.sa_handler = noteSignal;
  ::sigemptyset(&noting.sa_mask);
  noting.sa_flags = SA_RESTART;
  previous_.resize(signals_.size());
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    ::sigaction(signals_[i], &noting, &previous_[i]);
  }

  reader_ = std::make_unique<PollThread>("lumaro.signals");
  reader_->start(std::make_shared<SignalReader>(pipe.readEnd, queue, state_));
}

SignalSources::~SignalSources() {
  cancel();
}

void SignalSources::cancel() {
  if (!reader_) {
    return;
  }
  state_->cancelled = true;
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    ::sigaction(signals_[i], &previous_[i], nullptr);
  }
  // Deliveries the reader has not read yet stay in the pipe: the next set of sources drains
  // them, and none of them would reach the handler now.
  reader_->stopAndWait();
  reader_.reset();
  sourcesActive.store(false);
}

}  // namespace lumaro::platform
