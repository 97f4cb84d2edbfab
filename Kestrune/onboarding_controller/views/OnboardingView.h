#pragma once

// The onboarding window's one view: a header with the three phases and the progress bar; the
// left pane with Back, the current step's page (scrolling, with the standalone recovery card
// under it) and the Continue footer; the right pane with its picture and checklist; and the
// layer that lies over everything while a guide screenshot is zoomed. It reads what it shows
// from the window's page ports and tells them of the user's acts; made over its adapter, it owns
// it (and the window's controller with it) and drops it with itself. It makes a page when its
// step is shown and keeps it while the step stays. After each change its source announces it
// asks every part again, and when one shows something else it brings it up to date on a later
// turn of the main queue, once however often it is asked meanwhile, re-rendering only the parts
// that differ; a change that alters nothing it shows re-renders nothing and posts nothing. New
// texts or another appearance set on it render every part again. Main thread only.

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/OnboardingPagePorts.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageRoutes.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPaneContent.h"
#include "ViewKit/Color.h"

namespace lumaro::viewkit {
class ScrollView;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class OnboardingOverlayLayer;
class OnboardingPageAdapter;
class OnboardingPageContent;
class OnboardingPagePart;
class OnboardingProgressBar;
class OnboardingRightPane;

class OnboardingView final : public QWidget {
 public:
  // The smallest content the window gives the view.
  static constexpr int kMinimumWidth = 980;
  static constexpr int kMinimumHeight = 732;

  // The window over its adapter, which it owns; `shell` gives what the right pane shows of the
  // application.
  OnboardingView(std::unique_ptr<OnboardingPageAdapter> adapter, OnboardingShellInputs shell,
                 QWidget* parent = nullptr);
  // The window over ports that outlive it.
  OnboardingView(const OnboardingPagePorts& ports, OnboardingShellInputs shell,
                 QWidget* parent = nullptr);
  ~OnboardingView() override;

  // The adapter the view owns, for the shell that starts the window's controller; none for a
  // view over ports.
  OnboardingPageAdapter* adapter() const { return adapter_.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  OnboardingView(std::unique_ptr<OnboardingPageAdapter>&& adapter, const OnboardingPagePorts& ports,
                 OnboardingShellInputs shell, QWidget* parent);

  void observe();
  // The source announced a change: one refresh on a later turn when something shown differs.
  void sourceChanged();
  // New texts or another appearance: every part again on a later turn.
  void invalidate();
  void scheduleRefresh();
  bool isStale() const;
  // Brings every part up to date, making the page again for another route.
  void refresh();
  OnboardingPageRoute currentRoute() const;
  void updateHeader(OnboardingStep step);
  void updatePage(const OnboardingPageRoute& route);
  void updateOverlay();
  void showBackRow(OnboardingStep step);
  void showFooter(OnboardingStep step, bool canContinue);
  void showRecoveryCard();
  void showRightPane();

  std::unique_ptr<OnboardingPageAdapter> adapter_;
  const OnboardingPagePorts& ports_;
  OnboardingShellInputs shell_;
  OnboardingPageBuilder builder_;

  std::array<lumaro::viewkit::Text*, 3> phaseTitles_{};
  OnboardingProgressBar* progress_ = nullptr;
  QWidget* leftPane_ = nullptr;
  OnboardingRightPane* rightPane_ = nullptr;
  // The left pane's three rows: the back row, the scrolling page area and the footer.
  OnboardingPagePart* backRow_ = nullptr;
  lumaro::viewkit::ScrollView* pageArea_ = nullptr;
  QWidget* pageContent_ = nullptr;
  OnboardingPagePart* footer_ = nullptr;
  // The page of the shown route, and the standalone recovery card under it.
  QPointer<OnboardingPageContent> page_;
  std::optional<OnboardingPageRoute> shownRoute_;
  OnboardingPagePart* recoveryCard_ = nullptr;
  OnboardingPagePart* rightPaneContent_ = nullptr;
  OnboardingOverlayLayer* overlay_ = nullptr;
  // The step the header shows, and the zoomed screenshot the overlay shows.
  std::optional<OnboardingStep> shownHeaderStep_;
  std::optional<std::optional<std::string>> shownZoom_;

  bool built_ = false;
  bool refreshPending_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
  // Last: a refresh still queued ends with the view.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
