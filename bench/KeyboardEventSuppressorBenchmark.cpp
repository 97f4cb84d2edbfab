// What one tapped key costs the native key suppressor on the system's input path: its decision
// for a native event with 32 expectations pending and a second of arms (some 500 entries) in the
// recent list, each line handed to a log sink that queues it for a serial queue as the
// application's logger does (a burst's lines handed over at once, a few milliseconds after its
// first, so that the burst wakes the queue's thread once). Every round arms one key (untimed), then
// times the native down that meets the newest expectation (a scan of all 32 and a swallow) and the
// native up of a remote key that meets none (a miss that reads the whole recent list). Prints p50
// and p99 over both kinds and the p99 against a 10 us budget.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"
#include "Platform/events/sim/SimInputSession.h"
#include "bench/LatencyFigures.h"

namespace {

using Clock = std::chrono::steady_clock;
using lumaro::platform::EventField;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

constexpr int kRounds = 20000;
constexpr double kBudgetMicroseconds = 10;

InputEvent benchKey(std::uint16_t keyCode, bool down) {
  InputEvent event;
  event.type = down ? EventType::keyDown : EventType::keyUp;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  return event;
}

// Hands the lines to a serial queue as the application's logger does: kept under a lock, and
// taken there a few milliseconds after the first of a burst. Counts them there.
class QueuedLog final : public lumaro::LogSink {
 public:
  QueuedLog(lumaro::SerialQueue& queue, std::size_t& written) : queue_(queue), written_(written) {}
  ~QueuedLog() override { flush(); }
  QueuedLog(const QueuedLog&) = delete;
  QueuedLog& operator=(const QueuedLog&) = delete;
  void write(std::string line) override {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(line));
    if (!std::exchange(drainScheduled_, true)) {
      scheduledDrain_ = queue_.asyncAfter(kDrainDelay, [this] { drain(); });
    }
  }

  // Takes what is left, on the queue, and leaves nothing scheduled.
  void flush() {
    queue_.sync([this] {
      drain();
      std::lock_guard lock(mutex_);
      scheduledDrain_.cancel();
    });
  }

 private:
  static constexpr lumaro::Duration kDrainDelay = std::chrono::milliseconds(5);

  // The two lists trade places, so that each keeps the room it has grown to.
  void drain() {
    {
      std::lock_guard lock(mutex_);
      processing_.swap(pending_);
      drainScheduled_ = false;
    }
    for (const auto& line : processing_) {
      written_ += !line.empty();
    }
    processing_.clear();
  }

  lumaro::SerialQueue& queue_;
  std::size_t& written_;
  std::mutex mutex_;
  std::vector<std::string> pending_;
  std::vector<std::string> processing_;  // the queue's
  bool drainScheduled_ = false;
  lumaro::WorkItem scheduledDrain_;
};

void suppressorDecisionCost(benchmark::State& state) {
  lumaro::SystemClock systemClock;
  lumaro::platform::SimInputSession session;
  kestrune::EventTapRunLoop runLoop;
  kestrune::ShortcutHardwareModifierState modifierState{systemClock};
  kestrune::ShortcutSessionObservation observation{systemClock};
  lumaro::SerialQueue logQueue("bench.suppressor-log");
  std::size_t written = 0;
  lumaro::VirtualClock uptimeClock;
  uptimeClock.setUptime(lumaro::uptimeAt(std::chrono::seconds(1000)));

  QueuedLog log(logQueue, written);
  const lumaro::ScopedLogSink logSink(log);

  kestrune::KeyboardEventTapSuppressor suppressor({
      .events = session,
      .eventTapRunLoop = runLoop,
      .hardwareModifierState = modifierState,
      .observation = observation,
      .clock = uptimeClock,
  });

  std::vector<double> costs;
  costs.reserve(2 * kRounds);
  std::size_t swallowed = 0;
  int round = 0;
  for (auto _ : state) {
    // Two arms a round, each recent for a second.
    uptimeClock.advance(std::chrono::milliseconds(4));
    const auto keyCode = static_cast<std::uint16_t>(round++ % 32);
    suppressor.arm({kestrune::KeyboardNativeEvent{keyCode}}, kestrune::RemoteEventEdge::down);
    suppressor.arm({kestrune::KeyboardNativeEvent{keyCode}}, kestrune::RemoteEventEdge::up);
    const InputEvent down = benchKey(keyCode, true);
    const InputEvent missedUp = benchKey(36, false);

    Clock::time_point begin = Clock::now();
    swallowed += suppressor.handle(EventType::keyDown, down);
    costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());

    begin = Clock::now();
    swallowed += suppressor.handle(EventType::keyUp, missedUp);
    costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  log.flush();
  if (swallowed != static_cast<std::size_t>(round) || written == 0) {
    state.SkipWithError("a native event met the wrong decision");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, costs);
}

BENCHMARK(suppressorDecisionCost)->Iterations(kRounds)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  lumaro::bench::printLatencyFigures(reporter, "suppressorDecisionCost",
                                     "suppressor decision, 32 pending", kBudgetMicroseconds);
  return 0;
}
