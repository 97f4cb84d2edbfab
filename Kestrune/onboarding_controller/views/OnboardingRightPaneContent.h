#pragma once

// What the onboarding window's right-hand pane holds for the stored step: the voice tool's guide
// card, one of the illustrations, or the chosen remote's photo over the status panel, in a
// centred stack; and what of the window's source it shows, which the window compares to tell
// whether the pane must be made again. The shell hands in what the pane shows of it: the
// application's icon and the texts of the user's preferred languages. Main thread only.

#include <QWidget>
#include <functional>
#include <optional>

#include "Kestrune/onboarding_controller/OnboardingPagePorts.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPanePresenter.h"

class QIcon;

namespace kestrune {

class OnboardingPageBuilder;
class TextLookup;

// Everything the pane's content reads of the window's source.
struct OnboardingRightPaneFacts {
  OnboardingPaneLayout layout;
  lumaro_mac_remote_core::WebRemoteSessionState webRemote;
  OnboardingControlSource source = OnboardingControlSource::unselected;
  std::optional<XiaomiRemoteModel> selectedModel;
  std::optional<OnboardingSideStatusPanel> sidePanel;
  // The guide's tool and progress, while the pane shows the guide.
  OnboardingVoiceTool voiceTool = OnboardingVoiceTool::unselected;
  std::optional<OnboardingGuideProgress> guide;
  friend bool operator==(const OnboardingRightPaneFacts&,
                         const OnboardingRightPaneFacts&) = default;
};
OnboardingRightPaneFacts rightPaneFacts(const OnboardingPageBuilder& page);

// What the window takes from the shell for the pane.
struct OnboardingShellInputs {
  // The icon the shell gives the application, asked at every build.
  std::function<QIcon()> applicationIcon;
  // The texts as the platform localises the bundle for the user's preferred languages; outlives
  // the window.
  const TextLookup& preferredLanguageTexts;
};

// The content of `facts`, its elements named "onboarding.pane.<element>".
QWidget* rightPaneContent(const OnboardingPageBuilder& page, const OnboardingShellInputs& shell,
                          const OnboardingRightPaneFacts& facts, QWidget* parent);

// The chosen remote's picture: the Chromecast photo drawn larger, a photo of the bundle, or the
// remote symbol when neither applies or the photo cannot be read.
QWidget* onboardingRemotePhoto(const OnboardingPageBuilder& page,
                               const OnboardingShellInputs& shell,
                               const OnboardingRightPaneFacts& facts, QWidget* parent);

// The stored step's checklist; null on a step that has none.
QWidget* sideStatusPanel(const OnboardingPageBuilder& page,
                         const std::optional<OnboardingSideStatusPanel>& panel, QWidget* parent);

}  // namespace kestrune
