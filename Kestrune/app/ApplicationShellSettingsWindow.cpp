// The shell's side of the settings window's content: the port over the coordinator, the
// supplemental pages, the look the window draws in, and the content view made over them with
// this shell's entry points, as the root view asks for one.

#include <memory>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"
#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinator.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/LocaleFormats.h"

namespace kestrune {

// What every settings window content of the application shares. Qt offers no glass
// materials, so the plain look is drawn. The transcript history's formatters and applications'
// locations are made once for the process.
struct ApplicationShellController::SettingsWindowServices {
  SettingsWindowServices(BridgeAppModel& model, const Application& application)
      : coordinator(model),
        renderingPolicy(application.host().process, false),
        localeFormats(lumaro::platform::Calendar::hostTimeZoneIdentifier()),
        applicationLocations(*application.host().workspace),
        transcriptHistory{localeFormats, applicationLocations, application.nameCollator()} {}
  BridgeAppModelSettingsCoordinator coordinator;
  SupplementalSettingsIntegration supplementalSettings;
  SettingsVisualRenderingPolicy renderingPolicy;
  lumaro::platform::LocaleFormats localeFormats;
  TranscriptApplicationIconCache applicationLocations;
  TranscriptHistoryShared transcriptHistory;
};

void ApplicationShellController::makeSettingsWindowServices() {
  settingsWindowServices_ = std::make_unique<SettingsWindowServices>(*model_, *application_);
}

std::unique_ptr<SettingsView> ApplicationShellController::makeSettingsView(
    std::optional<SettingsSection> initialSection) {
  Application& application = *application_;
  const Host& host = application.host();
  SettingsWindowServices& services = *settingsWindowServices_;
  SettingsViewOptions options;
  options.initialSection = std::move(initialSection);
  return std::make_unique<SettingsView>(
      SettingsViewServices{
          .coordinator = services.coordinator,
          .settings = application.settings(),
          .privateFeature = application.privateFeature(),
          .macroFeature = application.macroFeature(),
          .loginItemService = application.loginItemService(),
          .importRequests = *importRequests_,
          .navigation = *settingsNavigation_,
          .becameActive = becameActive_,
          .mainQueue = host.mainQueue(),
          .random = *host.random,
          .texts = application.localization(),
          .bundle = host.bundle,
          .entryPoints = *this,
          .supplementalSettings = services.supplementalSettings,
          .renderingPolicy = services.renderingPolicy,
          .permissions = PermissionStatusProbe::systemQuery(*host.bluetooth, *host.hidManagers,
                                                            *host.accessibility),
          .transcriptHistory = services.transcriptHistory,
          .workspace = *host.workspace,
          .pasteboard = *host.pasteboard,
          .logURL = application.logger().logURL(),
          .accessibility = host.accessibility.get(),

          .currentCalendar = [] { return lumaro::platform::Calendar::current(); },
          .hostTimeZoneIdentifier = lumaro::platform::Calendar::hostTimeZoneIdentifier(),
          .shortcutCapture =
              ShortcutCaptureMonitor::Dependencies{
                  .events = *host.inputEvents,
                  .eventTapRunLoop = application.keyboard().eventTapRunLoop(),
                  .mainQueue = host.mainQueue(),
                  .accessibility = *host.accessibility,
              },
          .alerts = *host.alerts,
          .fileWriter = *host.fileWriter,
          .notices = &application.notices(),
          .notifications = &application.notificationCenter(),
      },
      std::move(options));
}

}  // namespace kestrune
