#include "Kestrune/diagnostics/DiagnosticInputs.h"

#include <sys/utsname.h>

#include <limits>

namespace kestrune {

ProcessInformation ProcessInformation::current() {
  struct utsname names {};
  if (::uname(&names) != 0) {
    return {};
  }
  return {majorVersion(names.release)};
}

int ProcessInformation::majorVersion(std::string_view release) {
  int major = 0;
  for (char c : release) {
    if (c < '0' || c > '9') {
      break;
    }
    if (major > (std::numeric_limits<int>::max() - (c - '0')) / 10) {
      return 0;
    }
    major = major * 10 + (c - '0');
  }
  return major;
}

}  // namespace kestrune
