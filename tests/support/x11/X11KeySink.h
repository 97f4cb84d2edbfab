#pragma once

// The key sink (x11_key_sink.cpp) run for one test: a window over the whole screen that holds
// the input focus and prints each key, button and pointer motion it receives, one line each:
// "key press 38 state 0x0", "button release 1 at 100,80", "motion 100,80". Test thread only.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace lumaro::test {

class X11KeySink {
 public:
  // Starts the sink on the display and waits until it holds the focus.
  explicit X11KeySink(const std::string& display);
  ~X11KeySink();
  X11KeySink(const X11KeySink&) = delete;
  X11KeySink& operator=(const X11KeySink&) = delete;

  bool ready() const { return ready_; }
  // The lines printed since the last call, waiting until `count` have come or the bound passed.
  std::vector<std::string> lines(std::size_t count,
                                 std::chrono::milliseconds bound = std::chrono::seconds(3));

 private:
  bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline);

  pid_t process_ = -1;
  int output_ = -1;
  std::string buffered_;
  bool ready_ = false;
};

}  // namespace lumaro::test
