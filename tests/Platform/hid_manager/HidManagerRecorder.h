#pragma once

// Records what a HID manager and its devices call back, for the HID manager tests: every call
// with the thread's loop check, the report bytes copied and the report pointer kept.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/TaskLoop.h"
#include "Platform/hid_manager/HidManager.h"

namespace lumaro::test {

struct HidCallbackRecord {
  std::string kind;  // "matched", "removed", "report"
  std::int32_t result = 0;
  std::shared_ptr<platform::HidDevice> device;
  platform::HidManager* manager = nullptr;
  std::uint32_t reportID = 0;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* report = nullptr;
  std::uint64_t timeStamp = 0;
  std::thread::id thread;
};

class HidManagerRecorder {
 public:
  static void matched(void* context, std::int32_t result, platform::HidManager* sender,
                      const std::shared_ptr<platform::HidDevice>& device) {
    static_cast<HidManagerRecorder*>(context)->addDevice("matched", result, sender, device);
  }
  static void removed(void* context, std::int32_t result, platform::HidManager* sender,
                      const std::shared_ptr<platform::HidDevice>& device) {
    static_cast<HidManagerRecorder*>(context)->addDevice("removed", result, sender, device);
  }
  static void report(void* context, std::int32_t result,
                     const std::shared_ptr<platform::HidDevice>& sender, platform::HidReportType,
                     std::uint32_t reportID, const std::uint8_t* bytes, std::ptrdiff_t length,
                     std::uint64_t timeStamp) {
    HidCallbackRecord record;
    record.kind = "report";
    record.result = result;
    record.device = sender;
    record.reportID = reportID;
    record.bytes.assign(bytes, bytes + length);
    record.report = bytes;
    record.timeStamp = timeStamp;
    static_cast<HidManagerRecorder*>(context)->add(std::move(record));
  }

  // Registers all three callbacks of the manager with this recorder.
  void listenTo(platform::HidManager& manager) {
    manager.registerDeviceMatchingCallback(&matched, this);
    manager.registerDeviceRemovalCallback(&removed, this);
    manager.registerInputReportCallback(&report, this);
  }

  std::vector<HidCallbackRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> kinds;
    for (const auto& record : records()) {
      kinds.push_back(record.kind);
    }
    return kinds;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  void addDevice(std::string kind, std::int32_t result, platform::HidManager* sender,
                 const std::shared_ptr<platform::HidDevice>& device) {
    HidCallbackRecord record;
    record.kind = std::move(kind);
    record.result = result;
    record.manager = sender;
    record.device = device;
    add(std::move(record));
  }
  void add(HidCallbackRecord record) {
    record.thread = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }

  mutable std::mutex mutex_;
  std::vector<HidCallbackRecord> records_;
};

// A loop on a thread of its own, stopped and joined by the destructor.
class HidTestLoopThread {
 public:
  HidTestLoopThread() : loop_(std::make_shared<TaskLoop>()) {
    thread_ = std::thread([loop = loop_] {
      loop->markRunner();
      loop->run();
    });
  }
  ~HidTestLoopThread() {
    loop_->stop();
    thread_.join();
  }
  platform::HidRunLoop runLoop() const { return platform::HidRunLoop::onThread(loop_); }
  std::thread::id id() const { return thread_.get_id(); }
  // Waits until everything posted so far has run.
  void drain() {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    loop_->add(Duration::zero(), std::nullopt, [&] {
      std::lock_guard lock(mutex);
      ran = true;
      done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ran; });
  }

 private:
  std::shared_ptr<TaskLoop> loop_;
  std::thread thread_;
};

}  // namespace lumaro::test
