#pragma once

// What starts the program of a desktop entry for the Linux workspace, and tells whether a process
// it started has ended. Backend: GioApplicationLauncher (GIO's desktop application launcher).
// Any thread; a launch blocks its caller until the program was started, or at most for the
// launcher's bound.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"

namespace lumaro::platform {

// A program that was started.
struct LaunchedApplication {
  // Its process; none when the desktop started it some other way (D-Bus activation).
  std::optional<std::int32_t> processIdentifier;
  friend bool operator==(const LaunchedApplication&, const LaunchedApplication&) = default;
};

class ApplicationLauncher {
 public:
  virtual ~ApplicationLauncher() = default;

  // Starts the program of the desktop entry with no files. Fails with the application-not-found
  // status of the system's launch services when no usable entry lies there (missing, no
  // application, hidden, or its program not found), else with the launcher's own error: among
  // them a launch that did not finish within the launcher's bound, which is abandoned.
  virtual Expected<LaunchedApplication, SystemError> launch(
      const std::filesystem::path& desktopEntry) = 0;
  // Ends the waits of the launches under way at once, each failing, and fails every later
  // launch at once: what the launcher's owner does before it ends, so that it never waits on
  // a launch.
  virtual void abandonLaunches() = 0;
  // Whether a process this launcher started has ended (it is gone, or ended and not yet reaped).
  virtual bool hasEnded(std::int32_t processIdentifier) const = 0;
};

// The application-not-found status of the system's launch services.
inline SystemError applicationNotFoundError() {
  return SystemError{"NSOSStatusErrorDomain", -10814};
}

}  // namespace lumaro::platform
