#include "Kestrune/app/views/KestruneRootView.h"

#include <QApplication>
#include <QIcon>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "Kestrune/app/LaunchPolicy.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/views/NoticeHost.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Style.h"

namespace kestrune {

KestruneRootView::KestruneRootView(
    OnboardingSettingsStore& onboarding, NoticeCenter& notices, LocalizationStore& localization,
    const TextLookup& preferredLanguageTexts, std::function<void()> startCoordinator,
    std::function<std::unique_ptr<OnboardingPageAdapter>()> makeOnboardingPage,
    MakeSettingsView makeSettingsView, const AppIconCatalog<QImage>& icons,
    std::optional<SettingsSection> initialSection, QWidget* parent)
    : QWidget(parent),
      onboarding_(onboarding),
      localization_(localization),
      fontLanguage_(localization),
      preferredLanguageTexts_(preferredLanguageTexts),
      startCoordinator_(std::move(startCoordinator)),
      makeOnboardingPage_(std::move(makeOnboardingPage)),
      makeSettingsView_(std::move(makeSettingsView)),
      icons_(icons),
      initialSection_(std::move(initialSection)),
      pageSlots_(localization) {
  auto environment = lumaro::viewkit::environment(this);
  environment.accent = K4T4TTheme::accent;
  lumaro::viewkit::setEnvironment(this, environment);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_);

  // The onboarding page: the onboarding view while the page is shown.
  onboardingPage_ = new QWidget(pages_);
  onboardingPage_->setObjectName("onboardingPage");
  onboardingPage_->setMinimumSize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
  auto* onboardingLayout = new QVBoxLayout(onboardingPage_);
  onboardingLayout->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(onboardingPage_);

  settingsPage_ = new QWidget(pages_);
  settingsPage_->setObjectName("settingsPage");
  auto* settingsLayout = new QVBoxLayout(settingsPage_);
  settingsLayout->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(settingsPage_);

  noticeHost_ = new NoticeHost(notices, localization_, this);

  subscriptions_.push_back(
      onboarding_.onboardingCompletedVersion.onDidChange([this](const auto&) { applyPage(); }));
  applyPage();
}

KestruneRootView::~KestruneRootView() {
  subscriptions_.clear();
  delete std::exchange(onboardingView_, nullptr);
  // The content goes before the view it is over.
  delete std::exchange(settingsContent_, nullptr);
  settingsView_.reset();
}

OnboardingController* KestruneRootView::onboardingController() const {
  return onboardingView_ != nullptr ? &onboardingView_->adapter()->controller() : nullptr;
}

void KestruneRootView::releaseContents() {
  released_ = true;
  subscriptions_.clear();
  if (SettingsWindowContent* content = std::exchange(settingsContent_, nullptr)) {
    content->hide();
    delete content;
  }
  settingsView_.reset();
}

bool KestruneRootView::showsSettingsPage() const {
  return pages_->currentWidget() == settingsPage_;
}

void KestruneRootView::applyPage() {
  pages_->setCurrentWidget(rootViewPage(onboarding_.onboardingCompletedVersion.get()) ==
                                   RootViewPage::settings
                               ? settingsPage_
                               : onboardingPage_);
  followOnboardingPage();
  followSettingsPage();
}

void KestruneRootView::followSettingsPage() {
  if (!showsSettingsPage()) {
    SettingsWindowContent* content = std::exchange(settingsContent_, nullptr);
    if (content == nullptr) {
      return;
    }
    // Hidden now (the view disappears), deleted on a later turn: the click that restarted
    // onboarding may still be running inside it. Its view is kept until then.
    content->hide();
    std::shared_ptr<SettingsView> view = std::move(settingsView_);
    QObject::connect(content, &QObject::destroyed, content, [view] {});
    content->deleteLater();
    return;
  }
  if (settingsContent_ == nullptr && !released_) {
    settingsView_ = makeSettingsView_(initialSection_);
    settingsContent_ =
        new SettingsWindowContent(settingsView_->ports(), icons_, pageSlots_, settingsPage_);
    settingsPage_->layout()->addWidget(settingsContent_);
    settingsContent_->show();
  }
}

void KestruneRootView::followOnboardingPage() {
  if (!shown_ || showsSettingsPage()) {
    // Deleted on a later turn with its controller: the click that completed onboarding may still
    // be running inside it.
    if (OnboardingView* view = std::exchange(onboardingView_, nullptr)) {
      view->hide();
      view->deleteLater();
    }
    return;
  }
  if (onboardingView_ == nullptr) {
    // The icon is the one the shell last gave the application.
    onboardingView_ = new OnboardingView(
        makeOnboardingPage_(), {[] { return QApplication::windowIcon(); }, preferredLanguageTexts_},
        onboardingPage_);
    onboardingPage_->layout()->addWidget(onboardingView_);
    onboardingView_->show();
    onboardingView_->adapter()->controller().appear();
  }
}

void KestruneRootView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  shown_ = true;
  followOnboardingPage();
  if (std::exchange(shownOnce_, true)) {
    return;
  }
  // Once for the showing, then once for the step the subscription delivers at once.
  runStartRule();
  subscriptions_.push_back(
      onboarding_.onboardingStep.subscribe([this](const OnboardingStep&) { runStartRule(); }));
}

void KestruneRootView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  shown_ = false;
  followOnboardingPage();
}

void KestruneRootView::runStartRule() {
  if (startsCoordinatorAtLaunch(onboarding_.onboardingCompletedVersion.get(),
                                onboarding_.onboardingStep.get())) {
    startCoordinator_();
  }
}

}  // namespace kestrune
