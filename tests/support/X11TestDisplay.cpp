#include "tests/support/X11TestDisplay.h"

#include <cstdlib>

namespace lumaro::test {

X11TestDisplay::X11TestDisplay() {
  if (const char* display = std::getenv("LUMARO_TEST_X_DISPLAY"); display && *display) {
    name_ = display;
  }
}

std::string X11TestDisplay::skipReason() const {
  return available() ? std::string()
                     : "no private X server: LUMARO_TEST_X_DISPLAY is not set (scripts/test.sh "
                       "starts one with scripts/x-server.sh)";
}

bool X11TestDisplay::underContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace lumaro::test
