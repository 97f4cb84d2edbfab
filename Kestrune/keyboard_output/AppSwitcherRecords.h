#pragma once

// What the system's application switcher and window restoring report back to the HID monitor's
// switcher hooks. Plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/EnumTable.h"

namespace kestrune {

// The application selected in the on-screen switcher.
struct AppSwitcherSelection {
  std::int32_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;

  friend bool operator==(const AppSwitcherSelection&, const AppSwitcherSelection&) = default;
};

// Whether the switcher is on screen, and what it has selected.
struct AppSwitcherHudVisible {
  std::optional<std::string> selectedBundleIdentifier;
  friend bool operator==(const AppSwitcherHudVisible&, const AppSwitcherHudVisible&) = default;
};
struct AppSwitcherHudAbsent {
  friend bool operator==(const AppSwitcherHudAbsent&, const AppSwitcherHudAbsent&) = default;
};
struct AppSwitcherHudUnreadable {
  friend bool operator==(const AppSwitcherHudUnreadable&,
                         const AppSwitcherHudUnreadable&) = default;
};
using AppSwitcherHudState =
    std::variant<AppSwitcherHudVisible, AppSwitcherHudAbsent, AppSwitcherHudUnreadable>;

// The outcome of bringing back a minimised window after a switch.
enum class MinimizedWindowRestoreResult {
  restored,
  skippedNotFrontmost,
  skippedVisibleWindow,
  noMinimizedWindow,
  restoreFailed,
  notTrusted,
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MinimizedWindowRestoreResult> {
  using R = kestrune::MinimizedWindowRestoreResult;
  static constexpr std::array entries{
      std::pair{R::restored, std::string_view("restored")},
      std::pair{R::skippedNotFrontmost, std::string_view("skippedNotFrontmost")},
      std::pair{R::skippedVisibleWindow, std::string_view("skippedVisibleWindow")},
      std::pair{R::noMinimizedWindow, std::string_view("noMinimizedWindow")},
      std::pair{R::restoreFailed, std::string_view("restoreFailed")},
      std::pair{R::notTrusted, std::string_view("notTrusted")},
  };
};
