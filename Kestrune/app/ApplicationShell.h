#pragma once

// What the application delegate asks of the shell's windows, menus and status item: the Dock
// policy, the application menu and its shortcuts, the status item and its menu, the settings
// window, the startup permission notice, and bringing the application to the front. The shell's Qt
// part implements it; until those surfaces exist the neutral shell below stands in. Main queue
// only.

#include <functional>
#include <string>
#include <string_view>

#include "Kestrune/app/StatusItemPresentation.h"
#include "Kestrune/app_links/LumaroDeepLinkRequest.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/settings/AppIconIdentifier.h"

namespace kestrune {

class Application;
class BridgeAppModel;
class ButtonProfileImportRequestStore;

class ApplicationShell {
 public:
  virtual ~ApplicationShell() = default;

  // Joins the application, its coordinator and the Finder's pending import once they are built
  // (all outlive the shell); the requests below come after it. `terminate` runs the orderly
  // termination with a reason.
  virtual void attach(Application& application, BridgeAppModel& model,
                      ButtonProfileImportRequestStore& importRequests,
                      std::function<void(std::string_view reason)> terminate) = 0;

  // The Dock icon as the settings ask; `source` names who asked ("launch", ...).
  virtual void updateDockActivationPolicy(std::string_view source) = 0;
  // Builds (again) the application menu, in the current language.
  virtual void configureApplicationMenu() = 0;
  // The application's own Command-key shortcuts, while it is in front; removed at termination.
  virtual void installApplicationKeyboardShortcuts() = 0;
  virtual void removeApplicationKeyboardShortcuts() = 0;
  // At termination, while the application is still whole: the windows drop the content views
  // they hold over it, which disappear as they go.
  virtual void releaseWindowContents() = 0;
  // Shows or hides the status item.
  virtual void applyStatusBarIconVisibility(bool visible, std::string_view source) = 0;
  // The status menu's four status lines, from the coordinator's state.
  virtual void refreshMenuStatus() = 0;
  // Draws the status item in the presentation.
  virtual void refreshStatusItemPresentation(StatusItemPresentation presentation) = 0;
  // The interface language changed: titles and menus are made again.
  virtual void localizationDidChange() = 0;
  // Brings the settings window up (onboarding until it is complete), on the main queue's next
  // turn.
  virtual void showSettingsWindow() = 0;
  // The startup permission notice: whether a software voice source or Bluetooth access is in
  // use at start-up, and the check that shows the notice or clears the prompts' deferral.
  virtual bool startupSoftwareVoiceRequired() = 0;
  virtual bool startupBluetoothPermissionRequired() = 0;
  virtual void runStartupPermissionCheck(const PermissionStatusProbe::Snapshot& snapshot) = 0;
  // Brings the application in front of the others (after a deep link arrived).
  virtual void activateApplication() = 0;
  // Puts the chosen application icon into effect; `source` names what caused the change.
  virtual void applyApplicationIcon(const AppIconIdentifier& choice, std::string_view source) = 0;
  // The application came to the front; a valid launch deep link arrived. The onboarding window
  // hears both.
  virtual void applicationDidBecomeActive() = 0;
  virtual void handleLaunchDeepLink(const LumaroDeepLinkRequest& request) = 0;
};

// The shell while it has no windows, menus or status item: each request does nothing, and no
// voice source or Bluetooth access asks for the startup notice. The process entry's shell
// builds on it with the surfaces that exist.
class NeutralApplicationShell : public ApplicationShell {
 public:
  void attach(Application&, BridgeAppModel&, ButtonProfileImportRequestStore&,
              std::function<void(std::string_view)>) override {}
  void updateDockActivationPolicy(std::string_view) override {}
  void configureApplicationMenu() override {}
  void installApplicationKeyboardShortcuts() override {}
  void removeApplicationKeyboardShortcuts() override {}
  void releaseWindowContents() override {}
  void applyStatusBarIconVisibility(bool, std::string_view) override {}
  void refreshMenuStatus() override {}
  void refreshStatusItemPresentation(StatusItemPresentation) override {}
  void localizationDidChange() override {}
  void showSettingsWindow() override {}
  bool startupSoftwareVoiceRequired() override { return false; }
  bool startupBluetoothPermissionRequired() override { return false; }
  void runStartupPermissionCheck(const PermissionStatusProbe::Snapshot&) override {}
  void activateApplication() override {}
  void applyApplicationIcon(const AppIconIdentifier&, std::string_view) override {}
  void applicationDidBecomeActive() override {}
  void handleLaunchDeepLink(const LumaroDeepLinkRequest&) override {}
};

}  // namespace kestrune
