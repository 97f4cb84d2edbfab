#pragma once

// Keeps the view kit's system font in the language of the interface's texts: sets the font's
// language from the localisation store's locale at once and whenever it changes, and puts back
// the language it found when it goes. The settings window's root and each page of the
// screenshot modes hold one. Main thread only.

#include <string>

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
  std::string previous_;
  lumaro::Subscription locale_;
};

}  // namespace kestrune
