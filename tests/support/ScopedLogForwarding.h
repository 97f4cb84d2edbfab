#pragma once

// Hands each line of the diagnostic log to the test's function while it lives, so that a test can
// put the lines among the other things it records (a timeline, a list of calls) or hold the
// writing thread in the middle of a line. The function runs on the writing thread.

#include <functional>
#include <string>
#include <utility>

#include "Foundation/Log.h"

namespace lumaro::test {

class ScopedLogForwarding {
 public:
  explicit ScopedLogForwarding(std::function<void(std::string line)> take)
      : sink_(std::move(take)), guard_(sink_) {}

 private:
  class Sink final : public LogSink {
   public:
    explicit Sink(std::function<void(std::string)> take) : take_(std::move(take)) {}
    void write(std::string line) override { take_(std::move(line)); }

   private:
    std::function<void(std::string)> take_;
  };

  Sink sink_;
  ScopedLogSink guard_;
};

}  // namespace lumaro::test
