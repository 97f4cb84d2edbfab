#pragma once

// What the onboarding pages' shared building blocks draw, decided without Qt: a status card's
// tint, fills and sizes; a permission row's and the phone-app row's colours, marks and texts; a
// side check's mark. Colours carry state: green for a condition that is met, the accent for one
// still pending, a caller's colour for a problem it names. Pure functions; any thread.

#include <optional>
#include <string_view>

#include "ViewKit/Color.h"

namespace kestrune {

struct OnboardingStatusCardLook {
  // The symbol's colour, and the circle behind it (the tint at 0.1).
  lumaro::viewkit::ColorSpec tint;
  lumaro::viewkit::ColorSpec iconBackground;
  // The card's rounded rectangle: the pending colour at 0.08 when one is given (complete or
  // not), else the primary colour at 0.035.
  lumaro::viewkit::ColorSpec background;
  // Compact cards are smaller in every size.
  double spacing = 0;
  double symbolSize = 0;
  double iconSide = 0;
  double margin = 0;

  friend bool operator==(const OnboardingStatusCardLook&,
                         const OnboardingStatusCardLook&) = default;
};

// Green when complete, else the pending colour, else the accent.
OnboardingStatusCardLook statusCardLook(
    bool isComplete, const std::optional<lumaro::viewkit::ColorSpec>& pendingColor, bool compact);

// The leading icon and the trailing state mark of a row that reports a condition.
struct OnboardingRowMarks {
  lumaro::viewkit::ColorSpec iconColor;
  lumaro::viewkit::ColorSpec iconBackground;
  std::string_view stateSymbol;
  lumaro::viewkit::ColorSpec stateColor;

  friend bool operator==(const OnboardingRowMarks&, const OnboardingRowMarks&) = default;
};

// Green with a check when granted; the accent with an empty circle in the secondary style when
// not.
OnboardingRowMarks permissionRowMarks(bool granted);

// The row that confirms the phone app is installed: a permission row's marks, its detail text,
// and a quiet fill once confirmed or an accent fill with an accent border while not.
struct OnboardingPhoneAppRowLook {
  OnboardingRowMarks marks;
  std::string_view detailKey;
  lumaro::viewkit::ColorSpec background;
  std::optional<lumaro::viewkit::ColorSpec> border;

  friend bool operator==(const OnboardingPhoneAppRowLook&,
                         const OnboardingPhoneAppRowLook&) = default;
};
OnboardingPhoneAppRowLook phoneAppInstalledRowLook(bool confirmed);

inline constexpr std::string_view kPhoneAppInstalledTitleKey =
    "onboarding.permissions.iphone_app_installed.title";

// A line of the side status panel: a green check when complete, else an accent circle at 0.65.
struct OnboardingSideCheckLook {
  std::string_view symbol;
  lumaro::viewkit::ColorSpec color;

  friend bool operator==(const OnboardingSideCheckLook&, const OnboardingSideCheckLook&) = default;
};
OnboardingSideCheckLook sideCheckLook(bool isComplete);

}  // namespace kestrune
