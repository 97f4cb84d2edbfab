#pragma once

// What the onboarding window's right-hand pane holds for the stored step: the voice tool's guide
// card, one of the illustrations, or the chosen remote's photo over the status panel, in a
// centred stack. The shell hands in what the pane shows of it: the application's icon and the
// texts of the user's preferred languages. Main thread only.

#include <QWidget>
#include <functional>

class QIcon;

namespace kestrune {

class OnboardingPageBuilder;
class TextLookup;

// What the window takes from the shell for the pane.
struct OnboardingShellInputs {
  // The icon the shell gives the application, asked at every build.
  std::function<QIcon()> applicationIcon;
  // The texts as the platform localises the bundle for the user's preferred languages; outlives
  // the window.
  const TextLookup& preferredLanguageTexts;
};

// The content of the stored step, its elements named "onboarding.pane.<element>".
QWidget* rightPaneContent(const OnboardingPageBuilder& page, const OnboardingShellInputs& shell,
                          QWidget* parent);

// The chosen remote's picture: the Chromecast photo drawn larger, a photo of the bundle, or the
// remote symbol when neither applies or the photo cannot be read.
QWidget* onboardingRemotePhoto(const OnboardingPageBuilder& page,
                               const OnboardingShellInputs& shell, QWidget* parent);

// The stored step's checklist; null on a step that has none.
QWidget* sideStatusPanel(const OnboardingPageBuilder& page, QWidget* parent);

}  // namespace kestrune
