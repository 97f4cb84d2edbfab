#pragma once

// The run's private X server as a test reaches it (scripts/test.sh starts one with
// scripts/x-server.sh and sets LUMARO_TEST_X_DISPLAY). Without it every test that needs one
// skips with the reason given here, and fails under CI (CI=true), where the server must run.

#include <gtest/gtest.h>

#include <string>

namespace lumaro::test {

class X11TestDisplay {
 public:
  X11TestDisplay();
  bool available() const { return !name_.empty(); }
  // The display's name, as DISPLAY would give it.
  const std::string& name() const { return name_; }
  std::string skipReason() const;
  static bool underContinuousIntegration();

 private:
  std::string name_;
};

}  // namespace lumaro::test

// Skips the running test without the run's X server, or fails it under CI.
#define LUMARO_REQUIRE_X_DISPLAY(display)                                 \
  do {                                                                    \
    if (!(display).available()) {                                         \
      if (::lumaro::test::X11TestDisplay::underContinuousIntegration()) { \
        FAIL() << (display).skipReason();                                 \
      }                                                                   \
      GTEST_SKIP() << (display).skipReason();                             \
    }                                                                     \
  } while (false)
