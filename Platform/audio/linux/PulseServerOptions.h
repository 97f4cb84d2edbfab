#pragma once

// Where a PulseAudio backend finds its server and how long it waits for it.

#include <optional>
#include <string>

#include "Foundation/Time.h"

namespace lumaro::platform {

struct PulseServerOptions {
  // "unix:/path/to/native" or another server address; absent: libpulse's own choice (the
  // PULSE_SERVER variable, else the user's session server).
  std::optional<std::string> server;
  std::string clientName = "Lumaro";
  // The longest wait for one answer of the server.
  Duration timeout = fromSeconds(2);
};

}  // namespace lumaro::platform
