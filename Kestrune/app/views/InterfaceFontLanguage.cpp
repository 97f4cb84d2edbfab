#include "Kestrune/app/views/InterfaceFontLanguage.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "ViewKit/Style.h"

namespace kestrune {

InterfaceFontLanguage::InterfaceFontLanguage(LocalizationStore& localization)
    : previous_(lumaro::viewkit::interfaceLanguage()),
      locale_(localization.subscribeLocale([](const lumaro::platform::Locale& locale) {
        lumaro::viewkit::setInterfaceLanguage(locale.identifier);
      })) {}

InterfaceFontLanguage::~InterfaceFontLanguage() {
  locale_.reset();
  lumaro::viewkit::setInterfaceLanguage(previous_);
}

}  // namespace kestrune
