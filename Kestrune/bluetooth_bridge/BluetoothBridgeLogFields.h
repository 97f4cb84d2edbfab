#pragma once

// The fields the Xiaomi bridge's log lines share. Used by the bridge's own sources only.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/SystemError.h"
#include "Foundation/Time.h"
#include "Kestrune/diagnostics/LogLineFormat.h"

namespace kestrune::bridge_log {

inline std::string_view flag(bool value) {
  return value ? "true" : "false";
}

// "error_domain=<domain> error_code=<code>", "error_domain=none error_code=0" without an error.
inline std::string errorFields(const std::optional<lumaro::SystemError>& error) {
  return error ? logtext::errorFields(*error) : logtext::errorFields("none", 0, "error");
}

// An interval as whole milliseconds, halves away from zero, taken from its seconds.
inline long long milliseconds(lumaro::Duration interval) {
  return std::llround(lumaro::toSeconds(interval) * 1000);
}

}  // namespace kestrune::bridge_log
