// The members of the settings window whose pages have not landed yet. Each keeps a record of
// its call and does nothing else; a page's own file takes its member over.

#include <string>

#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsView.h"

namespace kestrune {

void SettingsView::importConfiguration(const std::string& path) {
  about_->requestedConfigurationImports.push_back(path);
}

}  // namespace kestrune
