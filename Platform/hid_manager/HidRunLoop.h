#pragma once

// Where the HID layer runs a manager's or a device's callbacks: the loop of a dedicated thread
// (the HID report thread) or the main queue. A small value; two are equal when they name the same
// loop. Any thread.

#include <functional>
#include <memory>
#include <variant>

namespace lumaro {
class MainQueue;
class TaskLoop;
}  // namespace lumaro

namespace lumaro::platform {

class HidRunLoop {
 public:
  // The loop of a dedicated thread; the value keeps the loop alive, never the thread.
  static HidRunLoop onThread(std::shared_ptr<TaskLoop> loop);
  // The main queue, which must outlive every copy of the value.
  static HidRunLoop onMainQueue(MainQueue& queue);

  // Runs the work on the loop on a later turn, never inline. False when the loop has stopped
  // (the work is dropped then).
  bool post(std::function<void()> work) const;
  // True on the thread that runs this loop.
  bool isCurrent() const;
  bool isMainQueue() const { return std::holds_alternative<MainQueue*>(target_); }

  friend bool operator==(const HidRunLoop&, const HidRunLoop&) = default;

 private:
  explicit HidRunLoop(std::variant<std::shared_ptr<TaskLoop>, MainQueue*> target)
      : target_(std::move(target)) {}

  std::variant<std::shared_ptr<TaskLoop>, MainQueue*> target_;
};

}  // namespace lumaro::platform
