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
// The remote-availability step (and the remote step while no method is stored): the remotes
// offered as cards, laid out compactly when two or more are, and the companions under a row
// that unfolds them.
void remoteAvailabilityContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column,
                               bool compact);
// The control-method step: the phone app and the web remote as cards.
void controlMethodContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The permissions step: the rows of the permissions the chosen method needs.
void permissionsContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The voice-tool step: the tools offered, what is missing, and the gesture chooser
// (OnboardingVoiceToolPage.cpp).
void voiceToolContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The remote step with a physical remote: how to pair it, whether it is connected and whether
// its buttons arrive (OnboardingRemoteStepPages.cpp, as the two below).
void physicalRemoteContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The remote step with the web remote: the session's state, its buttons and a retry.
void webRemoteContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);
// The controls step: the chosen remote's buttons ticked off as they are tried.
void controlsContent(const OnboardingPageBuilder& page, lumaro::viewkit::Stack& column);

}  // namespace kestrune
