#pragma once

// The launch deep link a voice tool calls the application back with after its own set-up,
// "k4t4t://launch?source=…&status=…&reason=…", and the log line it is recorded with. Any program
// on the machine can hand the application such an address, so everything in it is checked
// before it is believed. Plain values and pure functions; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class LumaroDeepLinkStatus { received, configured, partial, ready, failed };

struct LumaroDeepLinkRequest {
  std::optional<std::string> source;
  std::optional<LumaroDeepLinkStatus> status;
  std::optional<std::string> reason;

  friend bool operator==(const LumaroDeepLinkRequest&, const LumaroDeepLinkRequest&) = default;

  // The request a valid launch link carries, none for any other address: scheme "k4t4t" and
  // host "launch" in any case, no user, password, port or fragment, an empty or "/" path, and no
  // query name twice. A field it does not know is left absent rather than failing the link.
  static std::optional<LumaroDeepLinkRequest> parse(std::string_view url);

  // "DEEPLINK LUMARO source=<source> status=<status> reason=<reason>", with "unknown" for no
  // source and "none" for no status or reason.
  std::string logLine() const;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::LumaroDeepLinkStatus> {
  using S = kestrune::LumaroDeepLinkStatus;
  static constexpr std::array entries{
      std::pair{S::received, std::string_view("received")},
      std::pair{S::configured, std::string_view("configured")},
      std::pair{S::partial, std::string_view("partial")},
      std::pair{S::ready, std::string_view("ready")},
      std::pair{S::failed, std::string_view("failed")},
  };
};
