#pragma once

// The shell's windows, menus and status item, decided here and drawn by the toolkit's
// ShellSurfaces: the Dock (activation) policy, the settings window and its reactions, the
// application menu and shortcuts, the section requests and the find command, the status item
// with its presentation, warning blink and menu, and the startup permission notice. Made by the
// process entry before the application, attached to it and its coordinator once they exist;
// owned by the process entry. Main queue only; timers on the injected main queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/app/ApplicationShell.h"
#include "Kestrune/app/ShellSurfaces.h"
#include "Kestrune/app/StartupPermissionNotice.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding_controller/BridgeAppModelOnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingApplicationActivity.h"
#include "Kestrune/settings_window/SettingsEntryPoints.h"

namespace kestrune {

class Application;
class BridgeAppModel;
class ButtonProfileImportRequestStore;
class OnboardingController;
class SearchFocusCoordinator;
class SettingsNavigationStore;
class SettingsView;
struct SettingsApplicationDesktop;
struct SettingsViewShared;

class ApplicationShellController final : public ApplicationShell,
                                         public ShellEvents,
                                         public OnboardingApplicationActivity,
                                         public SettingsEntryPoints {
 public:
  // `surfaces` outlives the controller.
  explicit ApplicationShellController(ShellSurfaces& surfaces);
  ~ApplicationShellController() override;
  ApplicationShellController(const ApplicationShellController&) = delete;
  ApplicationShellController& operator=(const ApplicationShellController&) = delete;

  // ---- ApplicationShell ----
  void attach(Application& application, BridgeAppModel& model,
              ButtonProfileImportRequestStore& importRequests,
              std::function<void(std::string_view reason)> terminate) override;
  void updateDockActivationPolicy(std::string_view source) override;
  void configureApplicationMenu() override;
  void installApplicationKeyboardShortcuts() override;
  void removeApplicationKeyboardShortcuts() override;
  void releaseWindowContents() override;
  void applyStatusBarIconVisibility(bool visible, std::string_view source) override;
  void refreshMenuStatus() override;
  void refreshStatusItemPresentation(StatusItemPresentation presentation) override;
  void localizationDidChange() override;
  void showSettingsWindow() override;
  bool startupSoftwareVoiceRequired() override;
  bool startupBluetoothPermissionRequired() override;
  void runStartupPermissionCheck(const PermissionStatusProbe::Snapshot& snapshot) override;
  void activateApplication() override;
  void applyApplicationIcon(const AppIconIdentifier& choice, std::string_view source) override;
  void applicationDidBecomeActive() override;
  void handleLaunchDeepLink(const LumaroDeepLinkRequest& request) override;

  // ---- The onboarding window (ApplicationShellOnboarding.cpp) ----
  // The application counts as active while the settings window has the keyboard focus.
  bool isActive() const override;
  lumaro::Signal<>& becameActive() override { return becameActive_; }
  lumaro::Signal<std::optional<std::string>>& launchDeepLinkReceived() override {
    return launchDeepLinkReceived_;
  }
  // The onboarding window's controller over the application and its coordinator.
  std::unique_ptr<OnboardingController> makeOnboardingController();

  // ---- The settings window (ApplicationShellSettingsWindow.cpp) ----
  // The settings window's content view over the application, its coordinator and this shell's
  // entry points, opening on the section (none: "mapping").
  std::unique_ptr<SettingsView> makeSettingsView(std::optional<SettingsSection> initialSection);

  // ---- ShellEvents ----
  void performMenuAction(MenuAction action, const std::string& representedObject) override;
  void statusMenuWillOpen(std::uint64_t menuID, StatusMenuOpenSource source) override;
  void statusMenuDidClose(std::uint64_t menuID) override;
  void goMenuWillOpen() override;
  void applicationMenuWillOpen() override;
  bool handleKeyPress(const ShortcutKeyPress& press) override;
  void settingsWindowWillClose() override;
  void settingsWindowMiniaturizedChanged(bool miniaturized) override;
  // The startup permission notice's answer.
  void settingsWindowSheetEnded(std::optional<std::size_t> button) override;
  void coordinatorStartRequested() override;

  // Shows the settings window; the initial section counts only when the window is made now.
  void showSettingsWindow(std::optional<SettingsSection> initialSection);
  // The section requests of the menus and shortcuts: only an offered section is requested.
  void requestSettingsSection(std::string_view rawValue);
  // Asks the visible page to focus its search field, when the settings window is in front and
  // some page has one.
  void focusVisibleSearchField();
  // ---- SettingsEntryPoints: the about page's entry-point switches ----
  void setDockIconVisible(bool visible) override;
  void setStatusBarIconVisible(bool visible) override;
  void syncEntryPointVisibility() override;
  // "Hide": our windows go and the binding editor ends.
  void applicationDidHide();
  void presentStartupPermissionNotice(const StartupPermissionNoticePlan& plan);

  SettingsNavigationStore& settingsNavigation() { return *settingsNavigation_; }
  SearchFocusCoordinator& searchFocusCoordinator() { return *searchFocusCoordinator_; }
  bool isSettingsWindowOpen() const { return isSettingsWindowOpen_; }
  bool hasStatusItem() const { return hasStatusItem_; }
  const std::vector<MenuEntry>& statusMenu() const { return statusMenu_; }

 private:
  // What the onboarding window's controllers share: the input-source switcher, the voice
  // tools, the port over the coordinator and the system facts of the diagnostic report, read
  // once.
  struct OnboardingServices {
    OnboardingServices(lumaro::platform::InputSources& inputSources,
                       const lumaro::platform::Workspace& workspace, BridgeAppModel& model,
                       FirstUseSystemFacts facts)
        : switcher(inputSources),
          voiceTools(switcher, workspace),
          coordinator(model),
          systemFacts(std::move(facts)) {}
    OnboardingInputSourceSwitcher switcher;
    OnboardingVoiceTools voiceTools;
    BridgeAppModelOnboardingCoordinator coordinator;
    const FirstUseSystemFacts systemFacts;
  };

  struct StatusMenuOperation {
    std::uint64_t id = 0;
    lumaro::MonotonicTime startedAt;
    std::uint64_t menuID = 0;
    // The battery rows of the menu as it opened (rows change only as a menu opens).
    std::size_t batteryRows = 0;
  };

  bool configureStatusItem();
  bool removeStatusItem();
  void rebuildStatusMenu();
  void applyStatusItemPresentation();
  void updateStatusItemWarningBlinking();
  void handleStatusItemWarningBlink();
  void stopStatusItemWarningBlinking();
  void finishStatusMenuOperation(std::string_view result, std::string_view reason);
  void fillStatusLines();
  StatusItemPresentation currentPresentation() const;
  StartupPermissionInputs startupInputs() const;
  void respondToStartupPermissionNotice(const StartupPermissionNoticePlan& plan,
                                        std::optional<std::size_t> button);
  void makeOnboardingServices();
  void makeSettingsWindowServices();
  // What the settings window's application editors open, watch, capture and scroll with.
  SettingsApplicationDesktop applicationDesktop();
  void endBindingEditing();
  void showAbout();
  void showLog();
  void selectLanguage(std::string_view rawValue);
  lumaro::MonotonicTime uptime() const;

  ShellSurfaces& surfaces_;
  Application* application_ = nullptr;
  BridgeAppModel* model_ = nullptr;
  std::function<void(std::string_view)> terminate_;
  std::unique_ptr<SettingsNavigationStore> settingsNavigation_;
  std::unique_ptr<SearchFocusCoordinator> searchFocusCoordinator_;
  lumaro::Subscription findValidation_;
  std::unique_ptr<OnboardingServices> onboardingServices_;
  ButtonProfileImportRequestStore* importRequests_ = nullptr;
  // What every settings content of the window shares.
  std::unique_ptr<SettingsViewShared> settingsWindowServices_;
  lumaro::Signal<> becameActive_;
  lumaro::Signal<std::optional<std::string>> launchDeepLinkReceived_;

  // The settings window and the Dock policy.
  bool settingsWindowMade_ = false;
  bool isSettingsWindowOpen_ = false;
  bool windowsHidden_ = false;
  std::uint64_t entryPointOperationID_ = 0;

  // The status item.
  bool hasStatusItem_ = false;
  StatusItemPresentation statusItemPresentation_ = StatusItemPresentation::disconnected;
  std::optional<StatusItemPresentation> appliedStatusItemPresentation_;
  std::uint64_t statusItemOperationID_ = 0;
  lumaro::TimerSlot statusItemWarningBlinkTimer_;
  bool statusItemWarningBlinkVisible_ = true;
  std::vector<MenuEntry> statusMenu_;
  std::uint64_t statusMenuID_ = 0;
  std::uint64_t statusMenuOperationID_ = 0;
  std::optional<StatusMenuOperation> activeStatusMenuOperation_;

  StartupPermissionNoticeSession startupPermissionNoticeSession_;
  // The notice the settings window's sheet shows, once presented.
  std::optional<StartupPermissionNoticePlan> presentedStartupPermissionNotice_;
  // What the controller queues for itself once attached; it ends first in the destructor.
  std::optional<lumaro::MainQueueScope> scope_;
};

}  // namespace kestrune
