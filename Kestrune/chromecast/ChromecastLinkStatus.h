#pragma once

// The state of the driver's link to the Chromecast remote, as the coordinator shows and logs it.
// Plain value; any thread.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrune {

// Equal when the case and its text are equal.
struct ChromecastLinkStatus {
  // A remote answered but cannot be used.
  struct Unsupported {
    std::string reason;
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };
  // The remote is ready for voice and controls, under the name it advertises.
  struct Connected {
    std::string displayName;
    friend bool operator==(const Connected&, const Connected&) = default;
  };
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  // The driver is stopped.
  struct Disabled {
    friend bool operator==(const Disabled&, const Disabled&) = default;
  };
  struct Searching {
    friend bool operator==(const Searching&, const Searching&) = default;
  };
  struct Connecting {
    friend bool operator==(const Connecting&, const Connecting&) = default;
  };
  // The application may not use Bluetooth.
  struct Unauthorized {
    friend bool operator==(const Unauthorized&, const Unauthorized&) = default;
  };
  struct Disconnected {
    friend bool operator==(const Disconnected&, const Disconnected&) = default;
  };

  using Value = std::variant<Unsupported, Connected, Unavailable, Disabled, Searching, Connecting,
                             Unauthorized, Disconnected>;

  ChromecastLinkStatus() = default;
  template <class Case>
  requires std::is_constructible_v<Value, Case> ChromecastLinkStatus(Case status)
      : value(std::move(status)) {}

  // "chromecast.status." followed by the case name in lower case; the payload is no part of it.
  std::string localizationKey() const;

  Value value = Disabled{};

  friend bool operator==(const ChromecastLinkStatus&, const ChromecastLinkStatus&) = default;
};

}  // namespace kestrune
