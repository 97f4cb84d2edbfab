#pragma once

// python-dbusmock's logind on a private system bus, for the tests of what follows the login
// manager (tests/support/logind_mock.py): one active session "c1", and verbs that emit logind's
// sleep signal and change the session's activity. Without python-dbusmock or dbus-daemon it is
// unavailable and says why.

#include <string>

#include "tests/support/LineCommandProcess.h"

namespace lumaro::test {

class LogindMock {
 public:
  LogindMock();

  bool available() const { return !address_.empty(); }
  // The private bus's address.
  const std::string& address() const { return address_; }
  // Empty when the mock runs.
  std::string skipReason() const;

  // logind's PrepareForSleep(sleeping); true once the mock has sent it.
  bool prepareForSleep(bool sleeping);
  // The session's Active property set; true once the mock has changed it.
  bool setSessionActive(bool active);

 private:
  bool command(const std::string& line);

  // Ended with the mock, which takes its bus down.
  LineCommandProcess process_;
  std::string address_;
};

}  // namespace lumaro::test
