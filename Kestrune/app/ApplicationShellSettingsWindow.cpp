// The shell's side of the settings window's content: the content view made over the application
// and this shell's entry points, as the root view asks for one.

#include <memory>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/KeyboardActionOutput.h"
#include "Kestrune/app/SettingsViewAssembly.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"

namespace kestrune {

void ApplicationShellController::makeSettingsWindowServices() {
  settingsWindowServices_ = std::make_unique<SettingsViewShared>(*model_, *application_);
}

SettingsApplicationDesktop ApplicationShellController::applicationDesktop() {
  Application& application = *application_;
  const Host& host = application.host();
  KeyboardActionOutput& output = application.keyboardActionOutput();
  ScrollRegionInjector& scrolling = output.scrollRegions();
  return SettingsApplicationDesktop{
      .accessibility = *host.accessibility,
      .workspace = *host.workspace,
      .opening = output.opening(),
      .globalEvents = *host.globalEvents,
      .events = *host.inputEvents,
      .captureFocusedInput =
          [&focusing = output.focusing()](std::string_view bundleIdentifier) {
            return focusing.captureFocusedAccessibilityTarget(bundleIdentifier);
          },
      .captureScrollRegion =
          [&scrolling](std::string_view bundleIdentifier,
                       const lumaro::platform::ScreenPoint& point) {
            return scrolling.discovery().captureTarget(bundleIdentifier, {point.x, point.y});
          },
      .scrollPage =
          [&scrolling](ScrollPageDirection direction,
                       const std::optional<ScrollRegionTarget>& learned) {
            return scrolling.scrollPage(direction, learned, true);
          },
      .scrollToEdge =
          [&scrolling](ScrollEdge edge, const std::optional<ScrollRegionTarget>& learned) {
            return scrolling.scrollToEdge(edge, learned);
          },
      .activateApplication = [this] { activateApplication(); },
      .scrollTestQueue = application.scrollTestQueue(),
  };
}

std::unique_ptr<SettingsView> ApplicationShellController::makeSettingsView(
    std::optional<SettingsSection> initialSection) {
  SettingsViewOptions options;
  options.initialSection = std::move(initialSection);
  return kestrune::makeSettingsView(*application_, *settingsWindowServices_,
                                    SettingsViewWindow{*importRequests_, *settingsNavigation_,
                                                       becameActive_, *this, applicationDesktop()},
                                    std::move(options));
}

}  // namespace kestrune
