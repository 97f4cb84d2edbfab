#include "Kestrune/app/views/KestruneRootView.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "Kestrune/app/LaunchPolicy.h"
#include "Kestrune/app/views/StatusItemLook.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/views/NoticeHost.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Style.h"

namespace kestrune {

namespace {

// The role under which a sidebar row keeps its section's raw value.
constexpr int kSectionRole = Qt::UserRole + 1;

}  // namespace

KestruneRootView::KestruneRootView(
    AppSettings& settings, SettingsNavigationStore& navigation, NoticeCenter& notices,
    LocalizationStore& localization, const TextLookup& preferredLanguageTexts,
    std::function<void()> startCoordinator,
    std::function<std::unique_ptr<OnboardingController>()> makeOnboardingController,
    std::optional<SettingsSection> initialSection, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      navigation_(navigation),
      localization_(localization),
      preferredLanguageTexts_(preferredLanguageTexts),
      startCoordinator_(std::move(startCoordinator)),
      makeOnboardingController_(std::move(makeOnboardingController)) {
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
  auto* settingsLayout = new QHBoxLayout(settingsPage_);
  sidebar_ = new QListWidget(settingsPage_);
  sidebar_->setObjectName("settingsSidebar");
  sidebar_->setFixedWidth(200);
  sectionTitle_ = new QLabel(settingsPage_);
  sectionTitle_->setTextFormat(Qt::PlainText);
  sectionTitle_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  settingsLayout->addWidget(sidebar_);
  settingsLayout->addWidget(sectionTitle_, 1);
  pages_->addWidget(settingsPage_);

  QObject::connect(sidebar_, &QListWidget::currentItemChanged, this,
                   [this](QListWidgetItem* item, QListWidgetItem*) {
                     if (item) {
                       selectSection({item->data(kSectionRole).toString().toStdString()});
                     }
                   });

  noticeHost_ = new NoticeHost(notices, localization_, this);

  offerSections(settingsVisibleSections());
  if (initialSection) {
    navigation_.currentSection = *initialSection;
  }
  selectSection(navigation_.currentSection.get());
  subscriptions_.push_back(navigation_.requestedSection.subscribe(
      [this](const std::optional<SettingsSection>& requested) {
        if (requested) {
          selectSection(*requested);
          navigation_.requestedSection = std::nullopt;
        }
      }));
  subscriptions_.push_back(
      settings_.onboardingCompletedVersion.onDidChange([this](const auto&) { applyPage(); }));
  applyPage();
}

KestruneRootView::~KestruneRootView() {
  subscriptions_.clear();
  delete std::exchange(onboardingView_, nullptr);
}

OnboardingController* KestruneRootView::onboardingController() const {
  return onboardingView_ != nullptr ? &onboardingView_->controller() : nullptr;
}

bool KestruneRootView::showsSettingsPage() const {
  return pages_->currentWidget() == settingsPage_;
}

void KestruneRootView::applyPage() {
  pages_->setCurrentWidget(rootViewPage(settings_.onboardingCompletedVersion.get()) ==
                                   RootViewPage::settings
                               ? settingsPage_
                               : onboardingPage_);
  followOnboardingPage();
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
        makeOnboardingController_(), settings_, localization_,
        {[] { return QApplication::windowIcon(); }, preferredLanguageTexts_}, onboardingPage_);
    onboardingPage_->layout()->addWidget(onboardingView_);
    onboardingView_->show();
    onboardingView_->controller().appear();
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
      settings_.onboardingStep.subscribe([this](const OnboardingStep&) { runStartRule(); }));
}

void KestruneRootView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  shown_ = false;
  followOnboardingPage();
}

void KestruneRootView::runStartRule() {
  if (startsCoordinatorAtLaunch(settings_.onboardingCompletedVersion.get(),
                                settings_.onboardingStep.get())) {
    startCoordinator_();
  }
}

void KestruneRootView::offerSections(std::vector<SettingsSection> sections) {
  sidebar_->clear();
  for (const auto& section : sections) {
    const auto key = section.titleKey();
    auto* item = new QListWidgetItem(
        QString::fromStdString(key.empty() ? section.rawValue : localization_.text(key)), sidebar_);
    item->setData(kSectionRole, QString::fromStdString(section.rawValue));
  }
  navigation_.visibleSections = std::move(sections);
}

void KestruneRootView::selectSection(const SettingsSection& section) {
  if (navigation_.currentSection.get() != section) {
    navigation_.currentSection = section;
  }
  for (int row = 0; row < sidebar_->count(); ++row) {
    auto* item = sidebar_->item(row);
    if (item->data(kSectionRole).toString().toStdString() == section.rawValue &&
        sidebar_->currentItem() != item) {
      sidebar_->setCurrentItem(item);
    }
  }
  const auto key = section.titleKey();
  sectionTitle_->setText(
      QString::fromStdString(key.empty() ? section.rawValue : localization_.text(key)));
}

}  // namespace kestrune
