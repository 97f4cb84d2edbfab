#pragma once

// A failure reporter that keeps every text, for tests. Any thread.

#include <mutex>
#include <string>
#include <vector>

#include "Platform/system_log/FailureReporter.h"

namespace lumaro::platform {

class CollectingFailureReporter final : public FailureReporter {
 public:
  void report(std::string_view text) override {
    std::lock_guard lock(mutex_);
    reports_.emplace_back(text);
  }

  std::vector<std::string> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> reports_;
};

}  // namespace lumaro::platform
