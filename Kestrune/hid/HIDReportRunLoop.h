#pragma once

// The holder of the dedicated HID report thread: start() makes a named thread (a DedicatedThread)
// with a loop of its own, waits for it to run and hands out that loop; stop() stops the loop and
// waits, bounded, for the thread's end, which comes after its last step, and then joins the thread
// (a thread that missed the wait is left to end alone). Only the thread held now is asked or
// stopped: a stop lets go of it, so a thread of an earlier start that ends late leaves a later one
// alone. The thread's steps reach nothing of this object, so a thread that outlives its owner
// touches nothing of it. Owned by the HID monitor; start and stop on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "Foundation/Time.h"
#include "Platform/hid_manager/HidRunLoop.h"

namespace lumaro {
class DedicatedThread;
}  // namespace lumaro

namespace kestrune {

class HIDReportRunLoop final {
 public:
  // What the log calls the thread; the system keeps its first 15 bytes.
  static constexpr std::string_view kThreadName = "lumaro.hid.reports";

  // Points in the thread body where a test can intervene, each told the thread's generation: the
  // count of threads this holder has made, this one included. Empty in the application.
  struct ThreadHooks {
    // Answers false to make start begin no thread at all, as when the system has none to give.
    std::function<bool()> threadAvailable;
    // Answers false to make the thread find no loop of its own.
    std::function<bool(std::uint64_t generation)> loopAvailable;
    // Right before the thread tells that its loop runs, which the waiting start then hands out.
    std::function<void(std::uint64_t generation)> beforePublish;
    // Right before the thread signals its exit, after its last step.
    std::function<void(std::uint64_t generation)> beforeExitSignal;
  };

  explicit HIDReportRunLoop(ThreadHooks hooks = {});
  HIDReportRunLoop(const HIDReportRunLoop&) = delete;
  HIDReportRunLoop& operator=(const HIDReportRunLoop&) = delete;
  // Stops with a wait of half a second.
  ~HIDReportRunLoop();

  // The report thread's loop: the running one, or a new thread's once it runs within the
  // time-out. None when no usable thread started; whatever was begun is stopped then.
  std::optional<lumaro::platform::HidRunLoop> start(lumaro::Duration timeout);
  // True when the thread is known to have ended in time, or there was none.
  bool stop(lumaro::Duration waitTimeout);

 private:
  // With `mutex_`: the latest thread, until a stop takes it. Shared with the start that waits for
  // it, as a stop may take it meanwhile.
  std::mutex mutex_;
  std::shared_ptr<lumaro::DedicatedThread> thread_;
  std::uint64_t generation_ = 0;
  const ThreadHooks hooks_;
};

}  // namespace kestrune
