#include "Kestrune/app/SettingsViewAssembly.h"

#include <utility>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {

SettingsViewShared::SettingsViewShared(
    BridgeAppModel& model, const Application& application,
    std::span<const SupplementalSettingsProviderRegistration> supplementalProviders)
    : coordinators(model),
      supplementalSettings(supplementalProviders),
      renderingPolicy(application.host().process, false),
      localeFormats(lumaro::platform::Calendar::hostTimeZoneIdentifier()),
      applicationLocations(*application.host().workspace),
      transcriptHistory{localeFormats, applicationLocations, application.nameCollator()} {}

std::unique_ptr<SettingsView> makeSettingsView(Application& application, SettingsViewShared& shared,
                                               const SettingsViewWindow& window,
                                               SettingsViewOptions options) {
  const Host& host = application.host();
  return std::make_unique<SettingsView>(
      SettingsViewServices{
          .coordinator = shared.coordinators.ports(),
          .settings = application.settings(),
          .privateFeature = application.privateFeature(),
          .macroFeature = application.macroFeature(),
          .loginItemService = application.loginItemService(),
          .importRequests = window.importRequests,
          .navigation = window.navigation,
          .becameActive = window.becameActive,
          .mainQueue = host.mainQueue(),
          .random = *host.random,
          .texts = application.localization(),
          .bundle = host.bundle,
          .entryPoints = window.entryPoints,
          .supplementalSettings = shared.supplementalSettings,
          .renderingPolicy = shared.renderingPolicy,
          .permissions = PermissionStatusProbe::systemQuery(*host.bluetooth, *host.hidManagers,
                                                            *host.accessibility),
          .transcriptHistory = shared.transcriptHistory,
          .workspace = *host.workspace,
          .pasteboard = *host.pasteboard,
          .logURL = application.logger().logURL(),
          .accessibility = host.accessibility.get(),
          .shortcutCapture =
              ShortcutCaptureMonitor::Dependencies{
                  .events = *host.inputEvents,
                  .eventTapRunLoop = application.keyboard().eventTapRunLoop(),
                  .mainQueue = host.mainQueue(),
                  .accessibility = *host.accessibility,
              },
          .alerts = *host.alerts,
          .fileWriter = *host.fileWriter,
          .keyboardInjector = &application.keyboardInjector(),
          .applicationDesktop = window.applicationDesktop,
          .notices = &application.notices(),
          .notifications = &application.notificationCenter(),
          .applicationFolders = host.paths.applications,
      },
      std::move(options));
}

}  // namespace kestrune
