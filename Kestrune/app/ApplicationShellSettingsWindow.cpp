// The shell's side of the settings window's content: the content view made over the application
// and this shell's entry points, as the root view asks for one.

#include <memory>

#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/SettingsViewAssembly.h"

namespace kestrune {

void ApplicationShellController::makeSettingsWindowServices() {
  settingsWindowServices_ = std::make_unique<SettingsViewShared>(*model_, *application_);
}

std::unique_ptr<SettingsView> ApplicationShellController::makeSettingsView(
    std::optional<SettingsSection> initialSection) {
  SettingsViewOptions options;
  options.initialSection = std::move(initialSection);
  return kestrune::makeSettingsView(
      *application_, *settingsWindowServices_,
      SettingsViewWindow{*importRequests_, *settingsNavigation_, becameActive_, *this},
      std::move(options));
}

}  // namespace kestrune
