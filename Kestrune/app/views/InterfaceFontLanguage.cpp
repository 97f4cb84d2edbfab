#include "Kestrune/app/views/InterfaceFontLanguage.h"

#include <QString>

#include "Kestrune/localization/LocalizationStore.h"

namespace kestrune {

InterfaceFontLanguage::InterfaceFontLanguage(LocalizationStore& localization)
    : locale_(localization.subscribeLocale([](const lumaro::platform::Locale& locale) {
        QLocale::setDefault(QLocale(QString::fromStdString(locale.identifier)));
      })) {}

InterfaceFontLanguage::~InterfaceFontLanguage() {
  locale_.reset();
  QLocale::setDefault(previous_);
}

}  // namespace kestrune
