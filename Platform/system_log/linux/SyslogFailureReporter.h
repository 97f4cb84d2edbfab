#pragma once

// Failure reports to the system log (syslog(3), so journald where it runs): one entry per
// call at error level, tagged with the subsystem and category. Any thread.

#include <string>

#include "Platform/system_log/FailureReporter.h"

namespace lumaro::platform {

class SyslogFailureReporter final : public FailureReporter {
 public:
  // `subsystem` is the bundle identifier ("Lumaro" when there is none); `category` names the
  // reporting component ("AppLogger").
  SyslogFailureReporter(std::string subsystem, std::string category);

  void report(std::string_view text) override;

  // The entry's text: "<subsystem> <category>: <text>".
  std::string entry(std::string_view text) const;

 private:
  std::string subsystem_;
  std::string category_;
};

}  // namespace lumaro::platform
