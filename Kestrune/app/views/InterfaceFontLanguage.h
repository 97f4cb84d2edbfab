#pragma once

// Keeps Qt's default locale, and with it the view kit's system font, in the language of the
// interface's texts: sets the default locale from the localisation store's locale at once and
// whenever it changes, and puts back the default it found when it goes. The settings window's
// root and each page of the screenshot modes hold one. Main thread only.

#include <QLocale>

#include "Foundation/Signal.h"

namespace kestrune {

class LocalizationStore;

class InterfaceFontLanguage final {
 public:
  // The store outlives this.
  explicit InterfaceFontLanguage(LocalizationStore& localization);
  ~InterfaceFontLanguage();
  InterfaceFontLanguage(const InterfaceFontLanguage&) = delete;
  InterfaceFontLanguage& operator=(const InterfaceFontLanguage&) = delete;

 private:
  QLocale previous_;
  lumaro::Subscription locale_;
};

}  // namespace kestrune
