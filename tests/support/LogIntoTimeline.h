#pragma once

// A test's timeline of what happened, with the log's lines among the other entries: while it
// lives, every line written through writeLog() goes into the timeline the test also writes, so
// lines and events keep their order. For lines written on the test's own thread.

#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"

namespace lumaro::test {

class LogIntoTimeline final : public LogSink {
 public:
  // The timeline outlives this.
  explicit LogIntoTimeline(std::vector<std::string>& timeline)
      : timeline_(timeline), guard_(*this) {}
  LogIntoTimeline(const LogIntoTimeline&) = delete;
  LogIntoTimeline& operator=(const LogIntoTimeline&) = delete;

  void write(std::string line) override { timeline_.push_back(std::move(line)); }

 private:
  std::vector<std::string>& timeline_;
  ScopedLogSink guard_;
};

}  // namespace lumaro::test
