#include "Kestrune/settings_window/views/SettingsWindowContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/SettingsSidebar.h"
#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"

namespace kestrune {

using namespace lumaro::viewkit;

SettingsWindowContent::SettingsWindowContent(SettingsView& view,
                                             const AppIconCatalog<QImage>& icons,
                                             SettingsPageSlots& slots, QWidget* parent)
    : QWidget(parent),
      view_(view),
      icons_(icons),
      slots_(slots),
      sidebar_(new SettingsSidebar(
          [this](const SettingsSection& section) { view_.navigation().selectedSection = section; },
          this)),
      pageArea_(new QWidget(this)),
      scope_(view.services().mainQueue) {
  setObjectName("settingsWindowContent");
  const auto& minimum = view_.minimumContentSize();
  setMinimumSize(points(minimum.width), points(minimum.height));
  pageArea_->setObjectName("settingsPageArea");
  auto* pageLayout = new QVBoxLayout(pageArea_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);

  auto* hairline = new QWidget(this);
  hairline->setObjectName("settingsSidebarHairline");
  hairline->setFixedWidth(1);
  Stack::horizontal(this, 0, {}).add(sidebar_).add(hairline).add(pageArea_, 1);

  const auto& services = view_.services();
  const auto follow = [this](const auto&...) { scheduleRebuild(); };
  subscriptions_.push_back(view_.stateChanged().connect(follow));
  subscriptions_.push_back(services.coordinator.window.objectWillChange().connect(follow));
  subscriptions_.push_back(services.settings.objectWillChange.connect(follow));
  subscriptions_.push_back(services.importRequests.pendingRequest.onWillChange(follow));
  rebuild(false);
}

SettingsWindowContent::~SettingsWindowContent() {
  scope_.end();
  subscriptions_.clear();
  if (alert_) {
    // Dropped unanswered with the content; the view's flag goes with the view.
    alert_->disconnect(this);
    delete alert_.data();
  }
}

QMessageBox* SettingsWindowContent::permissionAlert() const {
  return alert_;
}

void SettingsWindowContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (std::exchange(shown_, true)) {
    return;
  }
  view_.appeared();
  rebuild(true);
}

void SettingsWindowContent::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!std::exchange(shown_, false)) {
    return;
  }
  importTask_.pageShown(true, std::nullopt);
  view_.disappeared();
}

void SettingsWindowContent::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), resolveColor(this, ColorSpec::dynamic(K4T4TTheme::pageBackground)));
  // The hairline between the sidebar and the page, as tall as the content.
  const int x = sidebar_->geometry().right() + 1;
  painter.fillRect(QRect(x, 0, 1, height()),
                   resolveColor(this, ColorSpec::dynamic(K4T4TTheme::hairlineBorder)));
}

void SettingsWindowContent::scheduleRebuild() {
  if (std::exchange(rebuildPending_, true)) {
    return;
  }
  scope_.post([this] { rebuild(false); });
}

void SettingsWindowContent::rebuild(bool appearing) {
  rebuildPending_ = false;
  const auto& services = view_.services();
  const std::string& localeIdentifier = services.texts.locale().identifier;
  setLocale(QLocale(QString::fromStdString(localeIdentifier)));

  const auto sections = view_.visibleSections();
  const auto supplementalPages = services.supplementalSettings.pages(localeIdentifier);
  const auto content =
      settingsSidebarContent({.visibleSections = sections,
                              .selectedSection = view_.navigation().selectedSection.get(),
                              .supplementalPages = supplementalPages,
                              .version = view_.currentVersion()},
                             services.texts, FontMetricsSidebarMeasurer());
  sidebar_->setContent(content,
                       icons_.image(services.settings.preferences().appIconIdentifier.get()));
  sidebar_->setFixedWidth(points(content.width));

  const auto route = view_.selectedPage();
  const auto profile = services.settings.selectedRemoteProfile();
  const auto key =
      settingsPageSlotKey(route, profile ? std::optional(profile->model) : std::nullopt);
  const bool newPage = page_ == nullptr || key != pageKey_;
  if (newPage) {
    showPage(route, key);
  }
  if (shown_ && importTask_.pageShown(newPage || appearing, route.importTask)) {
    runImportTask();
  }
  followPermissionAlert();
  rebuilt_.emit();
}

void SettingsWindowContent::showPage(const SettingsPageRoute& route,
                                     const SettingsPageSlotKey& key) {
  QWidget* page = makePage(route, key);
  page->setParent(pageArea_);
  pageArea_->layout()->addWidget(page);
  if (page_) {
    // Its widgets may be running the click that changed the section.
    page_->hide();
    page_->deleteLater();
  }
  page_ = page;
  pageKey_ = key;
  page_->show();
}

QWidget* SettingsWindowContent::makePage(const SettingsPageRoute& route,
                                         const SettingsPageSlotKey& key) {
  SettingsPageContext context{view_, rebuilt_, icons_, view_.ports()};
  SettingsPage shown = route.page;
  std::optional<double> padding = route.contentPadding;
  if (route.supplementalView) {
    if (auto* host = SupplementalSettingsHostWidget::make(*route.supplementalView, nullptr)) {
      return host;
    }
    // No widget for this page: the about page, as without a provider.
    shown = SettingsPage::about;
    padding = SettingsPageRouting::kAboutPagePadding;
  }
  if (key.mappingVariant) {
    QWidget* page = slots_.mappingPage(context, *key.mappingVariant);
    return page ? page : new QWidget;
  }
  SettingsFramedPage parts;
  switch (shown) {
    case SettingsPage::connection:
      parts = slots_.connectionPage(context);
      break;
    case SettingsPage::applications:
      parts = slots_.applicationsPage(context);
      break;
    case SettingsPage::statistics:
      parts = slots_.statisticsPage(context);
      break;
    case SettingsPage::transcripts:
      parts = slots_.transcriptHistoryPage(context);
      break;
    case SettingsPage::about:
    case SettingsPage::mapping:
    case SettingsPage::supplemental:
      parts = slots_.aboutPage(context);
      break;
  }
  return new SettingsPageFrame(parts.header, parts.content,
                               padding.value_or(SettingsPageRouting::kPagePadding));
}

void SettingsWindowContent::runImportTask() {
  scope_.post([this] { view_.consumePendingButtonProfileImportIfNeeded(); });
}

void SettingsWindowContent::followPermissionAlert() {
  const bool presented = view_.permissions().isMappingPermissionAlertPresented.get();
  if (!presented) {
    if (alert_) {
      alert_->disconnect(this);
      alert_->close();
    }
    return;
  }
  if (alert_) {
    return;
  }
  const auto& texts = view_.services().texts;
  auto* alert = new QMessageBox(window());
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  alert->setTextFormat(Qt::PlainText);
  alert->setIcon(QMessageBox::Warning);
  alert->setWindowTitle(toQString(texts.text(SettingsPermissions::kPromptTitleKey)));
  alert->setText(toQString(texts.text(SettingsPermissions::kPromptTitleKey)));
  alert->setInformativeText(toQString(texts.text(SettingsPermissions::kPromptMessageKey)));
  // The box guesses the message's format; the texts are plain, whatever they contain.
  if (auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel")) {
    message->setTextFormat(Qt::PlainText);
  }
  QPushButton* open = alert->addButton(toQString(texts.text(SettingsPermissions::kPromptOpenKey)),
                                       QMessageBox::AcceptRole);
  QPushButton* cancel = alert->addButton(
      toQString(texts.text(SettingsPermissions::kPromptCancelKey)), QMessageBox::RejectRole);
  alert->setDefaultButton(open);
  alert->setEscapeButton(cancel);
  // Whatever ends the alert but its open button (its cancel button, Escape, closing it) is
  // the cancel, so custom mapping never stays on unanswered.
  QObject::connect(alert, &QMessageBox::finished, this, [this, alert, open] {
    const bool opened = alert->clickedButton() == open;
    alert_ = nullptr;
    if (opened) {
      view_.permissionPromptOpenChosen();
    } else {
      view_.permissionPromptCancelChosen();
    }
  });
  alert_ = alert;
  alert->open();
}

}  // namespace kestrune
