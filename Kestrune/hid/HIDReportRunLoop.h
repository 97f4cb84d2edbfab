#pragma once

// The holder of the dedicated HID report thread: start() makes a named thread (a
// DedicatedThread) with a loop of its own and waits for it to publish that loop; stop() stops the
// loop and waits, bounded, for the thread's end, which comes after its last touch of this object,
// and then joins the thread (a thread that missed the wait is left to end alone). Each
// start that makes a thread begins a generation and every stop ends one, so a thread of an
// earlier generation can neither publish nor clear anything. The thread co-owns its loop and its
// state and reaches this object's guarded state through a weak handle: a thread
// that outlives its owner publishes nothing. Owned by the HID monitor; start and stop on the main
// queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Foundation/Time.h"
#include "Platform/hid_manager/HidRunLoop.h"

namespace kestrune {

class HIDReportRunLoop final {
 public:
  // What the log calls the thread; the system keeps its first 15 bytes.
  static constexpr std::string_view kThreadName = "lumaro.hid.reports";

  // Points in the thread body where a test can intervene, each told the thread's generation.
  // Empty in the application.
  struct ThreadHooks {
    // Answers false to make start begin no thread at all, as when the system has none to give.
    std::function<bool()> threadAvailable;
    // Answers false to make the thread find no loop of its own.
    std::function<bool(std::uint64_t generation)> loopAvailable;
    // Right before the thread publishes its loop.
    std::function<void(std::uint64_t generation)> beforePublish;
    // Right before the thread signals its exit, after its last touch of the owner.
    std::function<void(std::uint64_t generation)> beforeExitSignal;
  };

  explicit HIDReportRunLoop(ThreadHooks hooks = {});
  HIDReportRunLoop(const HIDReportRunLoop&) = delete;
  HIDReportRunLoop& operator=(const HIDReportRunLoop&) = delete;
  // Stops with a wait of half a second.
  ~HIDReportRunLoop();

  // The report thread's loop: the running one, or a new thread's once it publishes within the
  // time-out. None when no usable thread started; whatever was begun is stopped then.
  std::optional<lumaro::platform::HidRunLoop> start(lumaro::Duration timeout);
  // True when the thread is known to have ended in time, or there was none.
  bool stop(lumaro::Duration waitTimeout);

  struct Guarded;

 private:
  std::shared_ptr<Guarded> guarded_;
  ThreadHooks hooks_;
};

}  // namespace kestrune
