#pragma once

// The onboarding screenshot mode over Qt: each page's onboarding view in a titled window of its
// own, made key and shown, drawn whole and written as PNG. The offscreen platform draws no frame
// around a window, so the window's widget is the whole capture. Main thread only.

#include "Foundation/Signal.h"
#include "Kestrune/app/OnboardingScreenshotMode.h"
#include "Kestrune/app/qt/ScreenshotSession.h"

class QWidget;

namespace kestrune {

class QtMainQueue;

class QtOnboardingScreenshotSurface final
    : public OnboardingScreenshotRenderer::OnboardingScreenshotSurface {
 public:
  // `mainQueue` runs while each page settles.
  explicit QtOnboardingScreenshotSurface(QtMainQueue& mainQueue);

  void setAppearance(OnboardingScreenshotRenderer::ScreenshotAppearance appearance) override;
  void restoreAppearance() override;
  lumaro::Expected<void, OnboardingScreenshotRenderer::RenderingError> capture(
      const OnboardingScreenshotRenderer::ScreenshotPage& page) override;

  // Each page's window, just before it is drawn (tests look at it there).
  lumaro::Signal<QWidget*>& beforeDrawing() { return beforeDrawing_; }

 private:
  QtMainQueue& mainQueue_;
  ScreenshotAppearance appearance_;
  lumaro::Signal<QWidget*> beforeDrawing_;
};

}  // namespace kestrune
