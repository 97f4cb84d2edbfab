#include "Kestrune/onboarding_controller/views/OnboardingView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <optional>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/views/OnboardingFramePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshots.h"
#include "Kestrune/onboarding_controller/views/OnboardingOverlayLayer.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingProgressBar.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryCard.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPane.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPage.h"
#include "Kestrune/settings/AppSettings.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/ForegroundStyles.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

constexpr double kHeaderHeight = 76;
constexpr double kContinueTitleMinimumWidth = 118;

// The body's two panes side by side, the left one as wide as the frame's rule says and the
// right one taking the rest of the width and the whole height.
class PaneRow final : public QWidget {
 public:
  explicit PaneRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  void setPanes(QWidget* left, QWidget* right) {
    left_ = left;
    right_ = right;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const OnboardingPaneWidths widths = paneWidths(width());
    const int left = lumaro::viewkit::points(widths.left);
    left_->setGeometry(0, 0, left, height());
    right_->setGeometry(left, 0, width() - left, height());
  }

 private:
  QWidget* left_ = nullptr;
  QWidget* right_ = nullptr;
};

// A column without spacing or margins, whose items a build puts in and the next one retires.
QVBoxLayout* slotLayout(QWidget* slot) {
  auto* layout = new QVBoxLayout(slot);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

}  // namespace

void OnboardingView::retireContent(QWidget* slot, QWidget* kept) {
  // Out of the window now, deleted on a later turn: a rebuild may run while one of them is still
  // handling the click that caused it.
  QLayout* layout = slot->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget(); widget != nullptr && widget != kept) {
      widget->hide();
      widget->setParent(retired_);
      widget->deleteLater();
    }
    delete item;
  }
}

OnboardingView::OnboardingView(std::unique_ptr<OnboardingController> controller,
                               AppSettings& settings, LocalizationStore& localization,
                               OnboardingShellInputs shell, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      settings_(settings),
      localization_(localization),
      shell_(std::move(shell)),
      scope_(controller_->mainQueue()) {
  setObjectName("onboarding");
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  retired_ = new QWidget(this);
  retired_->hide();

  // The header: the phases, then the progress bar, padded at the top and centred in its height.
  auto* header = new QWidget(this);
  header->setFixedHeight(lumaro::viewkit::points(kHeaderHeight));
  auto* phases = new QWidget(header);
  Stack phaseRow = Stack::horizontal(phases, 22, Qt::AlignVCenter);
  phaseRow.spacer();
  for (std::size_t index = 0; index < phaseTitles_.size(); ++index) {
    if (index > 0) {
      phaseRow.add(new SymbolImage("chevron.right", {12, FontWeight::semibold},
                                   lumaro::viewkit::tertiaryStyle(), phases));
    }
    phaseTitles_[index] = new Text(phases);
    phaseTitles_[index]->setObjectName(QStringLiteral("phase.%1").arg(index));
    phaseRow.add(phaseTitles_[index]);
  }
  phaseRow.spacer();
  auto* bar = new QWidget(header);
  progress_ = new OnboardingProgressBar(bar);
  progress_->setObjectName("progress");
  Stack::vertical(bar, 0, Qt::Alignment(), Insets::symmetric(28, 0)).add(progress_);
  Stack::vertical(header, 0, Qt::Alignment(), Insets{12, 0, 0, 0})
      .spacer()
      .add(phases)
      .gap(14)
      .add(bar)
      .spacer();

  // The body: the left pane's three rows, and the right pane beside it.
  auto* body = new PaneRow(this);
  leftPane_ = new QWidget(body);
  leftPane_->setObjectName("onboarding.leftPane");
  rightPane_ = new OnboardingRightPane(body);
  slotLayout(rightPane_->content());
  body->setPanes(leftPane_, rightPane_);
  backRow_ = new QWidget(leftPane_);
  slotLayout(backRow_);
  pageArea_ = new lumaro::viewkit::ScrollView(leftPane_);
  pageArea_->setShowsIndicators(false);
  pageContent_ = new QWidget;
  pageArea_->setContent(pageContent_);
  slotLayout(pageContent_)->setSpacing(18);
  footer_ = new QWidget(leftPane_);
  footer_->setObjectName("onboarding.footer");
  slotLayout(footer_);
  Stack::vertical(leftPane_, 0, Qt::Alignment(), Insets{28, 48, 28, 48})
      .add(backRow_)
      .add(pageArea_, 1)
      .add(footer_);

  Stack::vertical(this, 0, Qt::Alignment()).add(header).add(body, 1);
  overlay_ = new OnboardingOverlayLayer(this);

  rebuild();
  observe();
}

OnboardingView::~OnboardingView() {
  scope_.end();
  subscriptions_.clear();
}

void OnboardingView::observe() {
  subscriptions_.push_back(controller_->stateChanged().connect([this] { setNeedsRebuild(); }));
  subscriptions_.push_back(
      controller_->coordinator().objectWillChange().connect([this] { setNeedsRebuild(); }));
  // The secure-input warning falls due with the uptime alone: each runtime tick asks again.
  subscriptions_.push_back(controller_->runtimeTicked().connect([this] {
    if (controller_->shouldShowSecureInputWarning() != builtSecureInputWarning_) {
      setNeedsRebuild();
    }
  }));
  // The settings the frame and its pages read, directly or through the controller's gate.
  const auto onChange = [this](const auto& property) {
    subscriptions_.push_back(property.onDidChange([this](const auto&) { setNeedsRebuild(); }));
  };
  onChange(settings_.onboardingStep);
  onChange(settings_.onboardingRemoteAvailability);
  onChange(settings_.onboardingControlMethod);
  onChange(settings_.onboardingControlSource);
  onChange(settings_.onboardingAppleRemoteGeneration);
  onChange(settings_.onboardingVoiceTool);
  onChange(settings_.onboardingVoiceBindingPreference);
  onChange(settings_.onboardingPreferredGesture);
  onChange(settings_.stagedVoiceToolBinding);
  onChange(settings_.verifiedVoiceToolBinding);
  onChange(settings_.selectedAudioDeviceUID);
  onChange(settings_.siriRemoteNeedsUserAction);
  onChange(settings_.customMappingEnabled);
  onChange(settings_.selectedRemoteProfileID);
  onChange(settings_.remoteDeviceProfiles);
  onChange(settings_.chromecastHCIButtonsEnabled);
  // Both deliver the current value at once, which the first build has already drawn.
  subscriptions_.push_back(
      localization_.subscribeLanguage([this, initial = true](const AppLanguage&) mutable {
        if (!std::exchange(initial, false)) {
          setNeedsRebuild();
        }
      }));
  subscriptions_.push_back(localization_.subscribeLocale(
      [this, initial = true](const lumaro::platform::Locale&) mutable {
        if (!std::exchange(initial, false)) {
          setNeedsRebuild();
        }
      }));
}

void OnboardingView::setNeedsRebuild() {
  if (std::exchange(rebuildPending_, true)) {
    return;
  }
  scope_.post([this] {
    rebuildPending_ = false;
    rebuild();
  });
}

void OnboardingView::rebuild() {
  const OnboardingStep step = settings_.onboardingStep.get();
  builtAppearance_ = lumaro::viewkit::environment(this).appearance;
  const OnboardingPageBuilder page(*controller_, settings_, localization_, builtAppearance_);
  builtSecureInputWarning_ = controller_->shouldShowSecureInputWarning();
  updateHeader(step);
  buildBackRow(page, step);
  buildPageArea(page, step);
  buildFooter(page, step, controller_->canContinue());
  buildRightPane(page);
  // The layer of the zoomed screenshot lies over everything, its picture read again at every
  // build; a window made with a zoom shows it at once. Closed, it keeps its content while it
  // fades.
  const std::optional<std::string>& zoomed = controller_->state().zoomedGuideImageResourceName;
  if (zoomed) {
    overlay_->setContent(onboardingGuideImageZoomOverlay(page, *zoomed, overlay_));
  }
  overlay_->setPresented(zoomed.has_value(), built_);
  built_ = true;
}

void OnboardingView::buildRightPane(const OnboardingPageBuilder& page) {
  QWidget* slot = rightPane_->content();
  retireContent(slot);
  slot->layout()->addWidget(rightPaneContent(page, shell_, slot));
}

void OnboardingView::updateHeader(OnboardingStep step) {
  const auto titles = phaseTitles(step);
  for (std::size_t index = 0; index < titles.size(); ++index) {
    Text* title = phaseTitles_[index];
    title->setText(localization_.text(titles[index].titleKey));
    title->setFontSpec(titles[index].font);
    title->setColor(titles[index].color);
  }
  progress_->setStep(step);
}

void OnboardingView::buildBackRow(const OnboardingPageBuilder& page, OnboardingStep step) {
  retireContent(backRow_);
  const std::optional<OnboardingStep> target = backTarget(step);
  if (!target) {
    // The first step keeps the row's height without a button.
    auto* space = new QWidget(backRow_);
    space->setFixedHeight(40);
    backRow_->layout()->addWidget(space);
    return;
  }
  OnboardingController& controller = *controller_;
  Button* back = page.onboardingActionButton(
      "back", [&controller, target = *target] { controller.goBack(target); }, backRow_);
  lumaro::viewkit::setAccessibilityIdentifier(back, "onboarding.back");
  OnboardingPageBuilder::onboardingFocusEffectDisabled(back);
  const lumaro::viewkit::FontSpec font{13, FontWeight::medium};
  auto* arrow = new SymbolImage("arrow.left", font, ColorSpec{}, back);
  auto* title = new Text(page.text(kBackTitleKey), font, back);
  Stack::horizontal(back, 6, Qt::AlignVCenter).add(arrow).add(title);
  auto* layout = static_cast<QVBoxLayout*>(backRow_->layout());
  layout->addWidget(back, 0, Qt::AlignLeft);
  layout->addSpacing(24);
}

void OnboardingView::buildPageArea(const OnboardingPageBuilder& page, OnboardingStep step) {
  const int scrolled = pageArea_->verticalScrollBar()->value();
  const OnboardingPageRoute route =
      pageRoute(step, settings_.onboardingControlMethod.get(),
                controller_->availablePhysicalControlSources().size());
  // The voice test's page stays in place, its transcript editor with it, while it is shown.
  const bool voiceTest = route.page == OnboardingPage::voiceTest;
  retireContent(pageContent_, voiceTest ? voiceTestPage_.data() : nullptr);
  auto* layout = static_cast<QVBoxLayout*>(pageContent_->layout());
  if (voiceTest) {
    if (voiceTestPage_ == nullptr) {
      voiceTestPage_ = new OnboardingVoiceTestPage(*controller_, pageContent_);
    }
    voiceTestPage_->rebuild(page);
    layout->addWidget(voiceTestPage_);
  } else {
    voiceTestPage_ = nullptr;
    layout->addWidget(stepContent(route, page, pageContent_));
  }

  // The standalone recovery card of the current failure, when the page does not show it itself.
  const std::optional<FirstUseFailureReason> reason = controller_->failureReason();
  if (reason && controller_->shouldShowStandaloneRecoveryCard(*reason)) {
    layout->addWidget(recoveryCard(page, *reason, pageContent_));
  }
  layout->addStretch(1);
  pageArea_->verticalScrollBar()->setValue(scrolled);
}

void OnboardingView::buildFooter(const OnboardingPageBuilder& page, OnboardingStep step,
                                 bool canContinue) {
  retireContent(footer_);
  auto* host = new QWidget(footer_);
  footer_->layout()->addWidget(host);
  Stack row = Stack::horizontal(host, 16, Qt::AlignVCenter, Insets{14, 0, 0, 0});
  if (showsContinueHint(step, canContinue)) {
    Text* hint = OnboardingPageBuilder::paragraph(page.text(kContinueHintKey), {12},
                                                  ColorSpec::system(SystemColor::secondary), host);
    hint->setObjectName("hint");
    row.add(hint, 1);
  } else {
    row.spacer();
  }
  OnboardingController& controller = *controller_;
  Button* next = page.onboardingActionButton(
      "continue", [&controller] { controller.continueFlow(); }, host);
  next->setButtonStyle(ButtonStyle::borderedProminent);
  next->setControlSize(lumaro::viewkit::ControlSize::large);
  next->setFont(lumaro::viewkit::systemFont(14, FontWeight::semibold));
  next->setTitle(page.text(continueTitleKey(step)));
  // The title is at least 118 wide; the bezel's own padding comes on top.
  const double titleWidth = QFontMetricsF(next->font()).horizontalAdvance(next->text());
  const int padding = next->sizeHint().width() - static_cast<int>(std::ceil(titleWidth));
  next->setMinimumWidth(lumaro::viewkit::points(kContinueTitleMinimumWidth) + padding);
  next->setEnabled(canContinue);
  lumaro::viewkit::setAccessibilityIdentifier(next, "onboarding.continue");
  OnboardingPageBuilder::onboardingFocusEffectDisabled(next);
  row.add(next);
}

bool OnboardingView::event(QEvent* event) {
  // The environment is a property of the view: a new appearance picks other screenshots.
  if (event->type() == QEvent::DynamicPropertyChange &&
      lumaro::viewkit::environment(this).appearance != builtAppearance_) {
    setNeedsRebuild();
  }
  return QWidget::event(event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), lumaro::viewkit::resolveColor(
                               this, ColorSpec::system(SystemColor::windowBackground)));
}

}  // namespace kestrune
