#include "tests/support/LogindMock.h"

#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

LogindMock::LogindMock()
    : process_({kDbusmockPython, (sourceRoot() / "tests/support/logind_mock.py").string()}),
      address_(process_.firstLine()) {}

std::string LogindMock::skipReason() const {
  return available() ? std::string()
                     : "python3-dbusmock's logind did not start (python3-dbusmock and "
                       "dbus-daemon are needed)";
}

bool LogindMock::command(const std::string& line) {
  return available() && process_.ask(line) == "ok";
}

bool LogindMock::prepareForSleep(bool sleeping) {
  return command(std::string("sleep ") + (sleeping ? "true" : "false"));
}

bool LogindMock::setSessionActive(bool active) {
  return command(std::string("active ") + (active ? "true" : "false"));
}

}  // namespace lumaro::test
