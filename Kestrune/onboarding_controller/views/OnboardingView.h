#pragma once

// The onboarding window's one view: a header with the three phases and the progress bar; the
// left pane with Back, the current step's page (scrolling, with the standalone recovery card
// under it) and the Continue footer; the right pane with its picture and checklist; and the
// layer that lies over everything while a guide screenshot is zoomed. It owns the window's
// controller and is dropped with it. The view reads the controller, the settings and the texts,
// and builds itself again at most once per turn of the main queue after any of them changed:
// the controller's state, the coordinator it observes, a setting it reads, the chosen language
// or locale, or the appearance set on it; and when a runtime tick finds that the secure-input
// warning fell due or lapsed. Main thread only.

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPaneContent.h"
#include "ViewKit/Color.h"

namespace lumaro::viewkit {
class ScrollView;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class AppSettings;
class LocalizationStore;
class OnboardingController;
class OnboardingOverlayLayer;
class OnboardingPageBuilder;
class OnboardingProgressBar;
class OnboardingRightPane;
class OnboardingVoiceTestPage;
enum class OnboardingStep;

class OnboardingView final : public QWidget {
 public:
  // The smallest content the window gives the view.
  static constexpr int kMinimumWidth = 980;
  static constexpr int kMinimumHeight = 732;

  // The settings and the texts outlive the view; `shell` gives what the right pane shows of the
  // application.
  OnboardingView(std::unique_ptr<OnboardingController> controller, AppSettings& settings,
                 LocalizationStore& localization, OnboardingShellInputs shell,
                 QWidget* parent = nullptr);
  ~OnboardingView() override;

  OnboardingController& controller() const { return *controller_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void observe();
  // Takes the widgets of a slot's layout out of the window, all but `kept`, which stays where it
  // is, out of the layout.
  void retireContent(QWidget* slot, QWidget* kept = nullptr);
  // Asks for one build on a later turn of the main queue, however often it is asked meanwhile.
  void setNeedsRebuild();
  void rebuild();
  void updateHeader(OnboardingStep step);
  void buildBackRow(const OnboardingPageBuilder& page, OnboardingStep step);
  void buildPageArea(const OnboardingPageBuilder& page, OnboardingStep step);
  void buildFooter(const OnboardingPageBuilder& page, OnboardingStep step, bool canContinue);
  void buildRightPane(const OnboardingPageBuilder& page);

  std::unique_ptr<OnboardingController> controller_;
  AppSettings& settings_;
  LocalizationStore& localization_;
  OnboardingShellInputs shell_;

  std::array<lumaro::viewkit::Text*, 3> phaseTitles_{};
  OnboardingProgressBar* progress_ = nullptr;
  QWidget* leftPane_ = nullptr;
  OnboardingRightPane* rightPane_ = nullptr;
  // The left pane's three rows; the back row and the footer are built again each time, the
  // page area keeps its scroll position while its content is built again.
  QWidget* backRow_ = nullptr;
  lumaro::viewkit::ScrollView* pageArea_ = nullptr;
  QWidget* pageContent_ = nullptr;
  QWidget* footer_ = nullptr;
  // The voice test's page, kept from build to build while the voice test is shown.
  QPointer<OnboardingVoiceTestPage> voiceTestPage_;
  OnboardingOverlayLayer* overlay_ = nullptr;
  // Holds the widgets of earlier builds, hidden, until they are deleted.
  QWidget* retired_ = nullptr;

  bool built_ = false;
  // The appearance of the last build: the guide screenshots follow it.
  lumaro::viewkit::Appearance builtAppearance_ = lumaro::viewkit::Appearance::light;
  bool rebuildPending_ = false;
  // Whether the last build showed the secure-input warning.
  bool builtSecureInputWarning_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
  // Last: a rebuild still queued ends with the view.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
