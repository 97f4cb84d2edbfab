#pragma once

// The input-method guides' screenshots: the picture of a name for the window's appearance, the
// thumbnail that opens it over the whole window, and that zoomed view. Every build of a
// thumbnail or of the zoomed view reads the picture's file again; nothing is cached and the
// other appearance's picture is never taken instead. Main thread only.

#include <QImage>
#include <QWidget>
#include <string_view>

namespace kestrune {

class OnboardingPageBuilder;

// The picture of `resourceName` in the builder's appearance, from the "Onboarding" folder of the
// texts' resource bundle; a null image when the file is missing or holds no readable image.
QImage onboardingGuideImage(const OnboardingPageBuilder& page, std::string_view resourceName);

// The thumbnail, "guide.screenshot.zoom", that zooms the picture when clicked (a notice in its
// place when there is none), with the picture's caption in English.
QWidget* onboardingGuideScreenshot(const OnboardingPageBuilder& page, std::string_view resourceName,
                                   QWidget* parent);

// The zoomed picture: the window dimmed, and over it a panel holding the picture (scrolling
// when taller than wide) and its close button, "guide.screenshot.zoom.close", which Escape
// presses too. A click on the dimming closes it; a click on the panel does nothing.
QWidget* onboardingGuideImageZoomOverlay(const OnboardingPageBuilder& page,
                                         std::string_view resourceName, QWidget* parent);

}  // namespace kestrune
