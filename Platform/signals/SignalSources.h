#pragma once

// POSIX signals delivered as work on the main queue, the way the platform's signal sources
// deliver them. While a SignalSources lives, each watched signal's disposition is replaced by
// a handler that only notes the signal; a reader thread hands every noted delivery to the
// handler on the main queue, so the handler may do anything main-queue code does. One
// SignalSources at a time in a process; made and cancelled on the main queue.

#include <functional>
#include <memory>
#include <vector>

#include <signal.h>

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class PollThread;

class SignalSources final {
 public:
  using Handler = std::function<void(int signal)>;

  // Starts watching `signals`; `queue` outlives the sources.
  SignalSources(std::vector<int> signals, MainQueue& queue, Handler handler);
  // Cancels.
  ~SignalSources();
  SignalSources(const SignalSources&) = delete;
  SignalSources& operator=(const SignalSources&) = delete;

  // Gives each signal back its previous disposition and stops the reader; the handler never
  // runs afterwards, not even for a delivery already queued. Repeating it does nothing.
  void cancel();

  struct State;

 private:
  std::vector<int> signals_;
  std::vector<struct sigaction> previous_;
  std::shared_ptr<State> state_;  // shared with the work the reader queues
  std::unique_ptr<PollThread> reader_;
};

}  // namespace lumaro::platform
