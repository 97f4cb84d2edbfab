#pragma once

// The audio step's page, where the user picks the output device that carries the voice, and the
// voice test's gain card, which sets the output level. Main thread only.

class QWidget;

namespace kestrune {

class OnboardingPageBuilder;
class OnboardingPageContent;

// The title and explanation, one row per device that can carry the voice (or the card saying
// none is installed), the selected-device card, and the driver's installation guide while the
// diagnostics blame the output device.
void audioContent(OnboardingPageContent& page);

// The output level slider under a title and an explanation, on an accent-tinted card. The
// slider follows the stored level by itself; its new values and its drags go to the voice
// requests, and with a probe the card registers the action that sets the level to 400 percent.
QWidget* onboardingGainCard(const OnboardingPageBuilder& page, QWidget* parent);

}  // namespace kestrune
