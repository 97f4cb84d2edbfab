#pragma once

// A key-event suppressor that records what it is asked, for the HID monitor's tests: each call
// as one line ("start", "stop", "arm down 2", "prearm 1"), from any thread.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"

namespace kestrune::test {

class RecordingEventSuppressor final : public KeyboardEventSuppressor {
 public:
  bool start() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("start");
    running_ = startSucceeds_;
    return running_;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("stop");
    running_ = false;
  }
  bool isRunning() const override {
    std::lock_guard lock(mutex_);
    return running_;
  }
  void arm(const std::set<RemoteNativeEvent>& nativeEvents, RemoteEventEdge edge) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string("arm ") + (edge == RemoteEventEdge::down ? "down " : "up ") +
                     std::to_string(nativeEvents.size()));
  }
  void prearm(const std::set<RemoteNativeEvent>& nativeEvents) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("prearm " + std::to_string(nativeEvents.size()));
  }
  bool prearmEnabled() const override {
    std::lock_guard lock(mutex_);
    return running_;
  }

  // Whether the next starts succeed (they do until told otherwise).
  void setStartSucceeds(bool succeeds) {
    std::lock_guard lock(mutex_);
    startSucceeds_ = succeeds;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t callCount() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  bool running_ = false;
  bool startSucceeds_ = true;
};

}  // namespace kestrune::test
