#include "k4t4tK4HCIService/HCIServiceLog.h"

#include <variant>

namespace lumaro::hci {

std::string serviceLogLine(std::string_view event) {
  std::string line(kServiceLogPrefix);
  line += event;
  return line;
}

long long serviceLogCode(const HCIStoreError& error) {
  return std::visit(
      [](const auto& failure) -> long long {
        using Failure = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<Failure, HCIServiceError>) {
          return failure.code();
        } else if constexpr (std::is_same_v<Failure, AppleRemoteHCIConfigurationError>) {
          return errorCode(failure);
        } else {
          return failure.code;
        }
      },
      error);
}

}  // namespace lumaro::hci
