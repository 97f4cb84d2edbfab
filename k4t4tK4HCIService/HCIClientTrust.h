#pragma once

// Whom the helper serves: the code requirement a client must meet, formed from the application's
// signing identifier and the helper's own signing team, which is read from the running helper,
// never stored. Any thread.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {
class CodeSigning;
}

namespace lumaro::hci {

class HCIClientTrust final {
 public:
  // The signing source outlives the trust.
  explicit HCIClientTrust(platform::CodeSigning& signing) : signing_(signing) {}
  HCIClientTrust(const HCIClientTrust&) = delete;
  HCIClientTrust& operator=(const HCIClientTrust&) = delete;

  // The helper's own team, read once: absent unless the helper is signed as its service name
  // with a team of exactly 10 ASCII letters and digits.
  std::optional<std::string> serviceTeam();
  // The requirement a client must meet; absent when serviceTeam() is.
  std::optional<std::string> requirement();

  static std::string requirementFor(std::string_view team);

 private:
  platform::CodeSigning& signing_;
  std::once_flag read_;
  std::optional<std::string> team_;
};

}  // namespace lumaro::hci
