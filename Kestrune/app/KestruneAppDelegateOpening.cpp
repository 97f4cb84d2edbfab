// The delegate's handling of what the desktop opens with the application: button-profile files,
// the launch deep link, and the user asking for the running application again.

#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShell.h"
#include "Kestrune/app/KestruneAppDelegate.h"
#include "Kestrune/app/LaunchPolicy.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

const char* flagText(bool value) {
  return value ? "true" : "false";
}

}  // namespace

void KestruneAppDelegate::handleActivation(const std::vector<std::string>& items) {
  if (items.empty()) {
    applicationShouldHandleReopen();
  } else {
    openURLs(items);
  }
}

void KestruneAppDelegate::openURLs(const std::vector<std::string>& urls) {
  // Only the first profile file of the list is imported; the others are ignored.
  for (const auto& url : urls) {
    if (isButtonProfileFile(url)) {
      const auto& request = importRequests_.request(url);
      const std::string operation =
          "operation_id=button_profile_import_" + std::to_string(request.operationID);
      lumaro::writeLog("BUTTON_PROFILE_IMPORT phase=requested result=accepted source=finder_file " +
                       operation);
      // The settings content takes the request once it appears, which is not before onboarding
      // was completed: until then the window shows onboarding and the request waits.
      if (rootViewPage(application_.settings().onboarding().onboardingCompletedVersion.get()) ==
          RootViewPage::onboarding) {
        lumaro::writeLog(
            "BUTTON_PROFILE_IMPORT phase=waiting reason=onboarding_incomplete "
            "source=finder_file " +
            operation);
      }
      shell_.showSettingsWindow();
      break;
    }
  }
  // Only the first valid link is announced; addresses after it are not looked at.
  for (const auto& url : urls) {
    if (const auto request = LumaroDeepLinkRequest::parse(url)) {
      lumaro::writeLog(request->logLine());
      deepLinkReceived_.emit(*request);
      shell_.handleLaunchDeepLink(*request);
      shell_.showSettingsWindow();
      shell_.activateApplication();
      break;
    }
  }
}

bool KestruneAppDelegate::applicationShouldHandleReopen() {
  const AppSettings& settings = application_.settings();
  shell_.showSettingsWindow();
  lumaro::writeLog(
      std::string("UI ENTRY_POINT phase=completed result=passed source=application_reopen "
                  "show_dock=") +
      flagText(settings.preferences().showDockIcon.get()) + " show_status_bar=" +
      flagText(settings.preferences().showStatusBarIcon.get()) + " decision=open_settings");
  return true;
}

}  // namespace kestrune
