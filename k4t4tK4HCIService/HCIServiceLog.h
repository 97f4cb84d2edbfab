#pragma once

// The helper's own log: one line per event, the fixed prefix and then the event text. The
// composition root writes each line to standard output and the system log; tests collect them.

#include <functional>
#include <string>
#include <string_view>

#include "k4t4tK4HCIService/HCIServiceError.h"

namespace lumaro::hci {

inline constexpr std::string_view kServiceLogPrefix = "K4T4T_K4_HCI_SERVICE ";

// Takes an event text (without the prefix). Called from any thread, one line at a time.
using HCIServiceLog = std::function<void(std::string_view event)>;

// The whole line of an event.
std::string serviceLogLine(std::string_view event);

// The number a failure's "code=" field shows: the position of the helper's or the trace
// transforms' case, the platform's own code for anything else.
long long serviceLogCode(const HCIStoreError& error);

}  // namespace lumaro::hci
