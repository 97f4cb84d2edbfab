#include "Kestrune/onboarding_controller/views/OnboardingView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <optional>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingFramePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshots.h"
#include "Kestrune/onboarding_controller/views/OnboardingOverlayLayer.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingProgressBar.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryCard.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPane.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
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

// A column without spacing or margins, for the one part it holds.
QVBoxLayout* slotLayout(QWidget* slot) {
  auto* layout = new QVBoxLayout(slot);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

// A part alone in `slot`, which takes its height.
OnboardingPagePart* slotPart(QWidget* slot) {
  auto* part = new OnboardingPagePart(0, slot);
  slotLayout(slot)->addWidget(part);
  return part;
}

// What the footer shows.
struct FooterFacts {
  OnboardingStep step = OnboardingStep::welcome;
  bool canContinue = false;
  friend bool operator==(const FooterFacts&, const FooterFacts&) = default;
};

// The standalone recovery card's reason and what its texts name.
struct RecoveryCardFacts {
  FirstUseFailureReason reason;
  OnboardingRecoveryTexts texts;
  friend bool operator==(const RecoveryCardFacts&, const RecoveryCardFacts&) = default;
};

std::optional<RecoveryCardFacts> standaloneRecoveryCard(const OnboardingWindowSource& window) {
  const std::optional<FirstUseFailureReason> reason = window.failureReason();
  if (!reason || !window.showsStandaloneRecoveryCard(*reason)) {
    return std::nullopt;
  }
  return RecoveryCardFacts{*reason, recoveryTexts(*reason, window)};
}

}  // namespace

OnboardingView::OnboardingView(std::unique_ptr<OnboardingPageAdapter> adapter,
                               OnboardingShellInputs shell, QWidget* parent)
    : OnboardingView(std::move(adapter), adapter->ports(), std::move(shell), parent) {}

OnboardingView::OnboardingView(const OnboardingPagePorts& ports, OnboardingShellInputs shell,
                               QWidget* parent)
    : OnboardingView(nullptr, ports, std::move(shell), parent) {}

OnboardingView::OnboardingView(std::unique_ptr<OnboardingPageAdapter>&& adapter,
                               const OnboardingPagePorts& ports, OnboardingShellInputs shell,
                               QWidget* parent)
    : QWidget(parent),
      adapter_(std::move(adapter)),
      ports_(ports),
      shell_(std::move(shell)),
      builder_(ports_, lumaro::viewkit::environment(this).appearance),
      scope_(ports_.window.mainQueue()) {
  setObjectName("onboarding");
  setMinimumSize(kMinimumWidth, kMinimumHeight);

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
  rightPaneContent_ = slotPart(rightPane_->content());
  body->setPanes(leftPane_, rightPane_);
  auto* backRow = new QWidget(leftPane_);
  backRow_ = slotPart(backRow);
  pageArea_ = new lumaro::viewkit::ScrollView(leftPane_);
  pageArea_->setShowsIndicators(false);
  pageContent_ = new QWidget;
  pageArea_->setContent(pageContent_);
  QVBoxLayout* pageColumn = slotLayout(pageContent_);
  pageColumn->setSpacing(18);
  recoveryCard_ = new OnboardingPagePart(0, pageContent_);
  pageColumn->addWidget(recoveryCard_);
  pageColumn->addStretch(1);
  auto* footer = new QWidget(leftPane_);
  footer->setObjectName("onboarding.footer");
  footer_ = slotPart(footer);
  Stack::vertical(leftPane_, 0, Qt::Alignment(), Insets{28, 48, 28, 48})
      .add(backRow)
      .add(pageArea_, 1)
      .add(footer);

  Stack::vertical(this, 0, Qt::Alignment()).add(header).add(body, 1);
  overlay_ = new OnboardingOverlayLayer(this);

  refresh();
  observe();
}

OnboardingView::~OnboardingView() {
  scope_.end();
  subscriptions_.clear();
  // The pages go before the ports they read.
  delete page_.data();
}

void OnboardingView::observe() {
  OnboardingWindowSource& window = ports_.window;
  subscriptions_.push_back(window.changed().connect([this] { sourceChanged(); }));
  subscriptions_.push_back(window.textsChanged().connect([this] { invalidate(); }));
}

void OnboardingView::sourceChanged() {
  if (!refreshPending_ && isStale()) {
    scheduleRefresh();
  }
}

void OnboardingView::invalidate() {
  builder_ = builder_.inAppearance(lumaro::viewkit::environment(this).appearance);
  shownHeaderStep_.reset();
  shownZoom_.reset();
  for (OnboardingPagePart* part : {backRow_, footer_, recoveryCard_, rightPaneContent_}) {
    part->invalidate();
  }
  if (page_ != nullptr) {
    page_->invalidate(builder_.appearance());
  }
  scheduleRefresh();
}

void OnboardingView::scheduleRefresh() {
  if (std::exchange(refreshPending_, true)) {
    return;
  }
  scope_.post([this] {
    refreshPending_ = false;
    refresh();
  });
}

OnboardingPageRoute OnboardingView::currentRoute() const {
  const OnboardingWindowSource& window = ports_.window;
  return pageRoute(window.step(), window.controlMethod(), window.physicalControlSources().size());
}

bool OnboardingView::isStale() const {
  const OnboardingWindowSource& window = ports_.window;
  const OnboardingStep step = window.step();
  return shownHeaderStep_ != step || shownRoute_ != currentRoute() || page_ == nullptr ||
         page_->isStale() || backRow_->differs(step) ||
         footer_->differs(FooterFacts{step, window.canContinue()}) ||
         recoveryCard_->differs(standaloneRecoveryCard(window)) ||
         rightPaneContent_->differs(rightPaneFacts(builder_)) ||
         shownZoom_ != window.zoomedGuideImageResourceName();
}

void OnboardingView::refresh() {
  const OnboardingWindowSource& window = ports_.window;
  const OnboardingStep step = window.step();
  updateHeader(step);
  showBackRow(step);
  updatePage(currentRoute());
  showRecoveryCard();
  showFooter(step, window.canContinue());
  showRightPane();
  updateOverlay();
  built_ = true;
}

void OnboardingView::updateOverlay() {
  // The layer of the zoomed screenshot lies over everything; a window made with a zoom shows it
  // at once. Closed, it keeps its content while it fades.
  std::optional<std::string> zoomed = ports_.window.zoomedGuideImageResourceName();
  if (shownZoom_ == zoomed) {
    return;
  }
  if (zoomed) {
    overlay_->setContent(onboardingGuideImageZoomOverlay(builder_, *zoomed, overlay_));
  }
  overlay_->setPresented(zoomed.has_value(), built_);
  shownZoom_ = std::move(zoomed);
}

void OnboardingView::showRightPane() {
  rightPaneContent_->show(
      rightPaneFacts(builder_), [this](const OnboardingRightPaneFacts& facts, Stack& column) {
        column.add(rightPaneContent(builder_, shell_, facts, OnboardingPageBuilder::host(column)));
      });
}

void OnboardingView::updateHeader(OnboardingStep step) {
  if (shownHeaderStep_ == step) {
    return;
  }
  shownHeaderStep_ = step;
  const auto titles = phaseTitles(step);
  for (std::size_t index = 0; index < titles.size(); ++index) {
    Text* title = phaseTitles_[index];
    title->setText(builder_.text(titles[index].titleKey));
    title->setFontSpec(titles[index].font);
    title->setColor(titles[index].color);
  }
  progress_->setStep(step);
}

void OnboardingView::showBackRow(OnboardingStep step) {
  backRow_->show(step, [this](OnboardingStep shown, Stack& column) {
    QWidget* host = OnboardingPageBuilder::host(column);
    const std::optional<OnboardingStep> target = backTarget(shown);
    if (!target) {
      // The first step keeps the row's height without a button.
      auto* space = new QWidget(host);
      space->setFixedHeight(40);
      column.add(space);
      return;
    }
    OnboardingWindowRequests& requests = builder_.windowRequests();
    Button* back = builder_.onboardingActionButton(
        "back", [&requests, target = *target] { requests.goBack(target); }, host);
    lumaro::viewkit::setAccessibilityIdentifier(back, "onboarding.back");
    OnboardingPageBuilder::onboardingFocusEffectDisabled(back);
    const lumaro::viewkit::FontSpec font{13, FontWeight::medium};
    auto* arrow = new SymbolImage("arrow.left", font, ColorSpec{}, back);
    auto* title = new Text(builder_.text(kBackTitleKey), font, back);
    Stack::horizontal(back, 6, Qt::AlignVCenter).add(arrow).add(title);
    OnboardingPageBuilder::addLeading(column, back);
    column.gap(24);
  });
}

void OnboardingView::updatePage(const OnboardingPageRoute& route) {
  if (page_ != nullptr && shownRoute_ == route) {
    page_->refresh();
    return;
  }
  // Another page: the old one goes out of the window now and is deleted on a later turn (it
  // may be handling the click that moved the step); the area keeps its scroll position.
  const int scrolled = pageArea_->verticalScrollBar()->value();
  if (OnboardingPageContent* shown = page_.data()) {
    pageContent_->layout()->removeWidget(shown);
    shown->hide();
    shown->deleteLater();
  }
  page_ = stepContent(route, builder_, pageContent_);
  static_cast<QVBoxLayout*>(pageContent_->layout())->insertWidget(0, page_);
  shownRoute_ = route;
  pageArea_->verticalScrollBar()->setValue(scrolled);
}

void OnboardingView::showRecoveryCard() {
  // The standalone recovery card of the current failure, when the page does not show it itself.
  recoveryCard_->show(
      standaloneRecoveryCard(ports_.window),
      [this](const std::optional<RecoveryCardFacts>& card, Stack& column) {
        if (card) {
          column.add(recoveryCard(builder_, card->reason, OnboardingPageBuilder::host(column)));
        }
      });
}

void OnboardingView::showFooter(OnboardingStep step, bool canContinue) {
  footer_->show(FooterFacts{step, canContinue}, [this](const FooterFacts& facts, Stack& column) {
    auto* host = new QWidget(OnboardingPageBuilder::host(column));
    column.add(host);
    Stack row = Stack::horizontal(host, 16, Qt::AlignVCenter, Insets{14, 0, 0, 0});
    if (showsContinueHint(facts.step, facts.canContinue)) {
      Text* hint = OnboardingPageBuilder::paragraph(
          builder_.text(kContinueHintKey), {12}, ColorSpec::system(SystemColor::secondary), host);
      hint->setObjectName("hint");
      row.add(hint, 1);
    } else {
      row.spacer();
    }
    OnboardingWindowRequests& requests = builder_.windowRequests();
    Button* next = builder_.onboardingActionButton(
        "continue", [&requests] { requests.continueFlow(); }, host);
    next->setButtonStyle(ButtonStyle::borderedProminent);
    next->setControlSize(lumaro::viewkit::ControlSize::large);
    next->setFont(lumaro::viewkit::systemFont(14, FontWeight::semibold));
    next->setTitle(builder_.text(continueTitleKey(facts.step)));
    // The title is at least 118 wide; the bezel's own padding comes on top.
    const double titleWidth = QFontMetricsF(next->font()).horizontalAdvance(next->text());
    const int padding = next->sizeHint().width() - static_cast<int>(std::ceil(titleWidth));
    next->setMinimumWidth(lumaro::viewkit::points(kContinueTitleMinimumWidth) + padding);
    next->setEnabled(facts.canContinue);
    lumaro::viewkit::setAccessibilityIdentifier(next, "onboarding.continue");
    OnboardingPageBuilder::onboardingFocusEffectDisabled(next);
    row.add(next);
  });
}

bool OnboardingView::event(QEvent* event) {
  // The environment is a property of the view: a new appearance picks other screenshots.
  if (event->type() == QEvent::DynamicPropertyChange &&
      lumaro::viewkit::environment(this).appearance != builder_.appearance()) {
    invalidate();
  }
  return QWidget::event(event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), lumaro::viewkit::resolveColor(
                               this, ColorSpec::system(SystemColor::windowBackground)));
}

}  // namespace kestrune
