#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"

#include <QString>
#include <QVBoxLayout>

namespace kestrune {

SupplementalSettingsHostWidget::SupplementalSettingsHostWidget(
    const SupplementalSettingsHostView& page, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QString::fromStdString(page.identity()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (page.provider) {
    const std::any answer = page.provider->pageView(page.pageID, page.localeIdentifier);
    if (const auto* widget = std::any_cast<QWidget*>(&answer); widget && *widget) {
      hosted_ = *widget;
    }
  }
  if (!hosted_) {
    hosted_ = new QWidget(this);
  }
  layout->addWidget(hosted_);
}

}  // namespace kestrune
