#include "Kestrune/settings_window/views/SettingsWindowContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/ports/WindowPagePorts.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/SettingsSidebar.h"
#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"

namespace kestrune {

using namespace lumaro::viewkit;

SettingsWindowContent::SettingsWindowContent(SettingsWindowPorts& ports,
                                             const AppIconCatalog<QImage>& icons,
                                             SettingsPageSlots& slots, QWidget* parent)
    : QWidget(parent),
      ports_(ports),
      window_(ports.window),
      icons_(icons),
      slots_(slots),
      sidebar_(new SettingsSidebar(
          [this](const SettingsSection& section) { window_.requests.selectSection(section); },
          this)),
      pageArea_(new QWidget(this)),
      scope_(window_.mainQueue) {
  setObjectName("settingsWindowContent");
  const SettingsContentSize minimum = window_.source.minimumContentSize();
  setMinimumSize(points(minimum.width), points(minimum.height));
  pageArea_->setObjectName("settingsPageArea");
  auto* pageLayout = new QVBoxLayout(pageArea_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);

  auto* hairline = new QWidget(this);
  hairline->setObjectName("settingsSidebarHairline");
  hairline->setFixedWidth(1);
  Stack::horizontal(this, 0, {}).add(sidebar_).add(hairline).add(pageArea_, 1);

  changed_ = window_.source.changed().connect([this] { refresh(false); });
  refresh(false);
}

SettingsWindowContent::~SettingsWindowContent() {
  scope_.end();
  changed_.reset();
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
  window_.requests.contentAppeared();
  refresh(true);
}

void SettingsWindowContent::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!std::exchange(shown_, false)) {
    return;
  }
  importTask_.pageShown(true, std::nullopt);
  window_.requests.contentDisappeared();
}

void SettingsWindowContent::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), resolveColor(this, ColorSpec::dynamic(K4T4TTheme::pageBackground)));
  // The hairline between the sidebar and the page, as tall as the content.
  const int x = sidebar_->geometry().right() + 1;
  painter.fillRect(QRect(x, 0, 1, height()),
                   resolveColor(this, ColorSpec::dynamic(K4T4TTheme::hairlineBorder)));
}

void SettingsWindowContent::refresh(bool appearing) {
  const WindowPageSource& source = window_.source;
  setLocale(QLocale(QString::fromStdString(window_.texts.locale().identifier)));

  const auto sections = source.visibleSections();
  const auto supplementalPages = source.supplementalPages();
  const auto content = settingsSidebarContent({.visibleSections = sections,
                                               .selectedSection = source.selectedSection(),
                                               .supplementalPages = supplementalPages,
                                               .version = source.version()},
                                              window_.texts, FontMetricsSidebarMeasurer());
  sidebar_->setContent(content, icons_.image(source.appIcon()));
  sidebar_->setFixedWidth(points(content.width));

  const auto route = source.selectedPage();
  const auto key = settingsPageSlotKey(route, source.selectedRemoteModel());
  const bool newPage = page_ == nullptr || key != pageKey_;
  if (newPage) {
    showPage(route, key);
  }
  if (shown_ && importTask_.pageShown(newPage || appearing, route.importTask)) {
    runImportTask();
  }
  followPermissionAlert();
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
    QWidget* page = slots_.mappingPage(ports_, *key.mappingVariant);
    return page ? page : new QWidget;
  }
  SettingsFramedPage parts;
  switch (shown) {
    case SettingsPage::connection:
      parts = slots_.connectionPage(ports_);
      break;
    case SettingsPage::applications:
      parts = slots_.applicationsPage(ports_);
      break;
    case SettingsPage::statistics:
      parts = slots_.statisticsPage(ports_);
      break;
    case SettingsPage::transcripts:
      parts = slots_.transcriptHistoryPage(ports_);
      break;
    case SettingsPage::about:
    case SettingsPage::mapping:
    case SettingsPage::supplemental:
      parts = slots_.aboutPage(ports_, icons_);
      break;
  }
  return new SettingsPageFrame(parts.header, parts.content,
                               padding.value_or(SettingsPageRouting::kPagePadding));
}

void SettingsWindowContent::runImportTask() {
  scope_.post([this] { window_.requests.consumePendingImport(); });
}

void SettingsWindowContent::followPermissionAlert() {
  const bool presented = window_.source.mappingPermissionAlertPresented();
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
  const auto& texts = window_.texts;
  auto* alert = new QMessageBox(window());
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  alert->setTextFormat(Qt::PlainText);
  alert->setIcon(QMessageBox::Warning);
  alert->setWindowTitle(toQString(texts.text(mapping_permission_prompt::titleKey)));
  alert->setText(toQString(texts.text(mapping_permission_prompt::titleKey)));
  alert->setInformativeText(toQString(texts.text(mapping_permission_prompt::messageKey)));
  // The box guesses the message's format; the texts are plain, whatever they contain.
  if (auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel")) {
    message->setTextFormat(Qt::PlainText);
  }
  QPushButton* open = alert->addButton(toQString(texts.text(mapping_permission_prompt::openKey)),
                                       QMessageBox::AcceptRole);
  QPushButton* cancel = alert->addButton(
      toQString(texts.text(mapping_permission_prompt::cancelKey)), QMessageBox::RejectRole);
  alert->setDefaultButton(open);
  alert->setEscapeButton(cancel);
  // Whatever ends the alert but its open button (its cancel button, Escape, closing it) is
  // the cancel, so custom mapping never stays on unanswered.
  QObject::connect(alert, &QMessageBox::finished, this, [this, alert, open] {
    const bool opened = alert->clickedButton() == open;
    alert_ = nullptr;
    if (opened) {
      window_.requests.permissionPromptOpenChosen();
    } else {
      window_.requests.permissionPromptCancelChosen();
    }
  });
  alert_ = alert;
  alert->open();
}

}  // namespace kestrune
