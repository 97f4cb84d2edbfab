// The shell's side of the onboarding window: the services its controllers share, the
// controller the root view holds while the onboarding page is shown, and the application's
// activity and launch deep links that the controller hears.

#include <memory>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

void ApplicationShellController::makeOnboardingServices() {
  const Host& host = application_->host();
  onboardingServices_ =
      std::make_unique<OnboardingServices>(*host.inputSources, *host.workspace, *model_,
                                           FirstUseSystemFacts::make(host.process, host.bundle));
}

std::unique_ptr<OnboardingController> ApplicationShellController::makeOnboardingController() {
  Application& application = *application_;
  const Host& host = application.host();
  OnboardingServices& services = *onboardingServices_;
  AppSettings& settings = application.settings();
  return std::make_unique<OnboardingController>(
      OnboardingController::Dependencies{
          .mainQueue = host.mainQueue(),
          .random = *host.random,
          .onboarding = settings.onboarding(),
          .voiceAudio = settings.voiceAudio(),
          .preferences = settings.preferences(),
          .profiles = settings.profiles(),
          .events = application.logger(),
          .coordinator = services.coordinator,
          .voiceTools = services.voiceTools,
          .defaults = application.standardDefaults(),
          .workspace = *host.workspace,
          .permissionProbe = application.permissionStatusProbe(),
          .inputSourceSwitcher = services.switcher,
          .inputSession = *host.inputEvents,
          .application = *this,
          .pasteboard = *host.pasteboard,
          .summaries = application.logger(),
          .systemFacts = services.systemFacts,
          .systemRoot = host.systemRoot,
          // The shown transcript editor knows whether the text it hands over was typed on the
          // keyboard.
          .deliveringHardwareKeyDown =
              [&surfaces = surfaces_] { return surfaces.isTranscriptEditorHandlingKeyboardKey(); },
      },
      OnboardingController::Options{});
}

bool ApplicationShellController::isActive() const {
  return settingsWindowMade_ && surfaces_.isSettingsWindowKey();
}

void ApplicationShellController::applicationDidBecomeActive() {
  becameActive_.emit();
}

void ApplicationShellController::handleLaunchDeepLink(const LumaroDeepLinkRequest& request) {
  launchDeepLinkReceived_.emit(request.source);
}

}  // namespace kestrune
