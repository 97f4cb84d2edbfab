#include "Foundation/SystemError.h"

#include <cstring>

namespace lumaro {

SystemError posixError(int code) {
  return {std::string(kPosixErrorDomain), code, std::strerror(code)};
}

}  // namespace lumaro
