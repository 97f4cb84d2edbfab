#pragma once

// The process log on a timeline while it lives: each line is stamped as it is written, between
// what the test's fakes were asked to do. Main queue only, like the timeline.

#include <string>

#include "Foundation/Log.h"
#include "tests/support/VirtualTimeline.h"

namespace kestrune::test {

class TimelineLogSink final : public lumaro::LogSink {
 public:
  explicit TimelineLogSink(lumaro::test::VirtualTimeline& timeline)
      : timeline_(timeline), guard_(*this) {}

  void write(std::string line) override { timeline_.record(line); }

 private:
  lumaro::test::VirtualTimeline& timeline_;
  lumaro::ScopedLogSink guard_;
};

}  // namespace kestrune::test
