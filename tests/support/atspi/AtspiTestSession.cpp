#include "tests/support/atspi/AtspiTestSession.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/X11TestDisplay.h"

namespace lumaro::test {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

AtspiTestSession::AtspiTestSession()
    : sessionBus_(variable("LUMARO_TEST_SESSION_BUS")), editor_(variable("LUMARO_ATSPI_EDITOR")) {
  if (variable("LUMARO_TEST_X_DISPLAY").empty() || sessionBus_.empty()) {
    reason_ =
        "no private desktop session: LUMARO_TEST_X_DISPLAY or LUMARO_TEST_SESSION_BUS is not set "
        "(scripts/test.sh starts them with scripts/x-server.sh and scripts/session-bus.sh)";
  } else if (variable("DBUS_SESSION_BUS_ADDRESS") != sessionBus_ ||
             variable("DISPLAY") != variable("LUMARO_TEST_X_DISPLAY")) {
    reason_ =
        "the program does not run in the private session: CTest runs it through "
        "tests/support/atspi/in-test-session.sh";
  } else if (editor_.empty() || !std::filesystem::exists(editor_)) {
    reason_ = "no editor to read: LUMARO_ATSPI_EDITOR names none (it is built with the views)";
  }
}

bool AtspiTestSession::underContinuousIntegration() {
  return X11TestDisplay::underContinuousIntegration();
}

}  // namespace lumaro::test
