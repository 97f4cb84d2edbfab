#pragma once

// The onboarding window's step content: the page a route names, a leading-aligned column with
// the route's spacing made of parts, shown as the window's source reads now; and the page
// bodies, each of which adds its parts to the page it is given. Main thread only.

#include <QWidget>

#include "Kestrune/onboarding_controller/views/OnboardingPageRoutes.h"

namespace kestrune {

class OnboardingPageBuilder;
class OnboardingPageContent;

// The page of the route, named "onboarding.page.<page>", its parts shown.
OnboardingPageContent* stepContent(const OnboardingPageRoute& route,
                                   const OnboardingPageBuilder& builder, QWidget* parent);

// ---- The page bodies ----

// The welcome step: the title, the explanation and three feature lines.
void welcomeContent(OnboardingPageContent& page);
// The remote step with the phone app as control method: only the notice that it is unavailable.
void phoneAppNoticeContent(OnboardingPageContent& page);
// The complete step: what now works, and a warning while the setup no longer holds.
void completeContent(OnboardingPageContent& page);
// The remote-availability step (and the remote step while no method is stored): the remotes
// offered as cards, laid out compactly when two or more are, and the companions under a row
// that unfolds them.
void remoteAvailabilityContent(OnboardingPageContent& page, bool compact);
// The control-method step: the phone app and the web remote as cards.
void controlMethodContent(OnboardingPageContent& page);
// The permissions step: the rows of the permissions the chosen method needs.
void permissionsContent(OnboardingPageContent& page);
// The voice-tool step: the tools offered, what is missing, and the gesture chooser
// (OnboardingVoiceToolPage.cpp).
void voiceToolContent(OnboardingPageContent& page);
// The remote step with a physical remote: how to pair it, whether it is connected and whether
// its buttons arrive (OnboardingRemoteStepPages.cpp, as the two below).
void physicalRemoteContent(OnboardingPageContent& page);
// The remote step with the web remote: the session's state, its buttons and a retry.
void webRemoteContent(OnboardingPageContent& page);
// The controls step: the chosen remote's buttons ticked off as they are tried.
void controlsContent(OnboardingPageContent& page);

}  // namespace kestrune
