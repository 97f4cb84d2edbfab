#pragma once

// The onboarding window's step content: the page a route names, built into a leading-aligned
// column with the route's spacing, and the page bodies built so far. A page body adds its
// elements to the column it is given; a page not built yet leaves its column empty. Main thread
// only.

#include <QWidget>

#include "Kestrune/onboarding_controller/views/OnboardingPageRoutes.h"

namespace lumaro::viewkit {
class Stack;
}

namespace kestrune {

class OnboardingPageBuilder;

// The column of the route's page, named "onboarding.page.<page>".
QWidget* stepContent(const OnboardingPageRoute& route, const OnboardingPageBuilder& page,
                     QWidget* parent);

// ---- The page bodies ----

// The welcome step: the title, the explanation and three feature lines.
void welcomeContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The remote step with the phone app as control method: only the notice that it is unavailable.
void phoneAppNoticeContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The complete step: what now works, and a warning while the setup no longer holds.
void completeContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);

}  // namespace kestrune
