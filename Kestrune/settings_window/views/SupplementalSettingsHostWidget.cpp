#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"

#include <QString>
#include <QVBoxLayout>

namespace kestrune {

SupplementalSettingsHostWidget* SupplementalSettingsHostWidget::make(
    const SupplementalSettingsHostView& page, QWidget* parent) {
  if (!page.provider) {
    return nullptr;
  }
  const std::any answer = page.provider->pageView(page.pageID, page.localeIdentifier);
  const auto* widget = std::any_cast<QWidget*>(&answer);
  if (!widget || !*widget) {
    return nullptr;
  }
  return new SupplementalSettingsHostWidget(page, *widget, parent);
}

SupplementalSettingsHostWidget::SupplementalSettingsHostWidget(
    const SupplementalSettingsHostView& page, QWidget* hosted, QWidget* parent)
    : QWidget(parent), hosted_(hosted) {
  setObjectName(QString::fromStdString(page.identity()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(hosted_);
}

}  // namespace kestrune
