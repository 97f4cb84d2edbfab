#pragma once

// The run's private desktop session as the AT-SPI tests reach it: the X server of
// scripts/x-server.sh and the session bus of scripts/session-bus.sh (LUMARO_TEST_X_DISPLAY and
// LUMARO_TEST_SESSION_BUS), with the program run through in-test-session.sh so that DISPLAY and
// DBUS_SESSION_BUS_ADDRESS name them, and the tests' editor (LUMARO_ATSPI_EDITOR). Without them
// every test that needs them skips with the reason given here, and fails under CI (CI=true),
// where they must be there.

#include <gtest/gtest.h>

#include <string>

namespace lumaro::test {

class AtspiTestSession {
 public:
  AtspiTestSession();
  bool available() const { return reason_.empty(); }
  std::string skipReason() const { return reason_; }
  // The session bus's address.
  const std::string& sessionBus() const { return sessionBus_; }
  // The editor's program.
  const std::string& editorProgram() const { return editor_; }
  static bool underContinuousIntegration();

 private:
  std::string sessionBus_;
  std::string editor_;
  std::string reason_;
};

}  // namespace lumaro::test

// Skips the running test without the private session, or fails it under CI.
#define LUMARO_REQUIRE_ATSPI_SESSION(session)                               \
  do {                                                                      \
    if (!(session).available()) {                                           \
      if (::lumaro::test::AtspiTestSession::underContinuousIntegration()) { \
        FAIL() << (session).skipReason();                                   \
      }                                                                     \
      GTEST_SKIP() << (session).skipReason();                               \
    }                                                                       \
  } while (false)
