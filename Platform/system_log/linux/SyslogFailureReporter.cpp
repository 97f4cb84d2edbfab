#include "Platform/system_log/linux/SyslogFailureReporter.h"

#include <syslog.h>

namespace lumaro::platform {

SyslogFailureReporter::SyslogFailureReporter(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

std::string SyslogFailureReporter::entry(std::string_view text) const {
  std::string line = subsystem_ + " " + category_ + ": ";
  line += text;
  return line;
}

void SyslogFailureReporter::report(std::string_view text) {
  // The text is passed as an argument, never as the format.
  ::syslog(LOG_USER | LOG_ERR, "%s", entry(text).c_str());
}

}  // namespace lumaro::platform
