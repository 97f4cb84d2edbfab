#include "Kestrune/settings_window/views/SettingsWindowPages.h"

#include "Kestrune/settings_window/views/SettingsAboutPageContent.h"

namespace kestrune {

SettingsFramedPage SettingsWindowPages::aboutPage(SettingsPageContext& context) {
  return makeSettingsAboutPage(context);
}

}  // namespace kestrune
