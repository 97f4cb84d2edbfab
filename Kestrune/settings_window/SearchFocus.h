#pragma once

// How the shell's find command reaches the search field of the visible settings page: pages
// announce their search field appearing and disappearing, the coordinator keeps the sections
// that have one, and the find command asks the visible page to focus it. Main queue only.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/NotificationCenter.h"
#include "Foundation/Signal.h"

namespace kestrune {

struct SearchFocusRequest {
  // A page's search field appeared or disappeared; user info {"section", "isRegistered"}.
  static constexpr std::string_view registerNotification = "lumaro.search.focus.register";
  // The visible page's search field should take the keyboard focus.
  static constexpr std::string_view focusNotification = "lumaro.search.focus.request";
};

struct SearchFieldRegistration {
  static void post(lumaro::NotificationCenter& center, std::string_view section, bool isRegistered);
};

class SearchFocusCoordinator final {
 public:
  // Observes the registrations on `center`, which outlives it, until it is destroyed.
  explicit SearchFocusCoordinator(lumaro::NotificationCenter& center);
  SearchFocusCoordinator(const SearchFocusCoordinator&) = delete;
  SearchFocusCoordinator& operator=(const SearchFocusCoordinator&) = delete;

  // A String "section" and a Bool "isRegistered" add or remove the section; anything else
  // changes nothing.
  void applyRegistration(const std::optional<lumaro::NotificationUserInfo>& userInfo);

  lumaro::Published<std::set<std::string>> registeredSections;

 private:
  lumaro::Subscription observer_;
};

}  // namespace kestrune
