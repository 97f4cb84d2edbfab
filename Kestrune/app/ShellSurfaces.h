#pragma once

// The toolkit side of the shell, as the Qt-free shell controller drives it: the activation
// policy (whether the application shows as a regular window application or only in the tray),
// the status item with its menu, the settings window with its menu bar and sheet, and the
// desktop's URL and folder opening. The Qt part implements it and reports the user's doings to
// ShellEvents. Main queue only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/app/ShellMenus.h"
#include "Kestrune/app/StatusItemPresentation.h"
#include "Kestrune/settings_window/SettingsSection.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class LocalizationStore;
class NoticeCenter;
class OnboardingController;
class SettingsView;
class TextLookup;
struct AppIconIdentifier;

// What the settings window's root view is made over, when the window is first made.
struct SettingsWindowContents {
  AppSettings& settings;
  NoticeCenter& notices;
  LocalizationStore& localization;
  // The texts as the platform localises the bundle for the user's preferred languages.
  const TextLookup& preferredLanguageTexts;
  // Where the window keeps its frame between runs, under "NSWindow Frame KestruneSettings".
  lumaro::platform::UserDefaults& defaults;
  // Makes the onboarding window's controller; the root view holds one while the onboarding
  // page is shown.
  std::function<std::unique_ptr<OnboardingController>()> makeOnboardingController;
  // Makes the settings window's content view, opening on the section (none: "mapping"); the
  // root view holds one while its settings page is shown.
  std::function<std::unique_ptr<SettingsView>(std::optional<SettingsSection>)> makeSettingsView;
  // The section every settings content of the window opens on; none: "mapping".
  std::optional<SettingsSection> initialSection;
};

// Where a status-menu opening came from.
enum class StatusMenuOpenSource { leftClick, rightClick, keyboard, other };

class ShellSurfaces {
 public:
  virtual ~ShellSurfaces() = default;

  virtual lumaro::platform::ApplicationActivationPolicy activationPolicy() const = 0;
  // False when the toolkit refuses the policy.
  virtual bool setActivationPolicy(lumaro::platform::ApplicationActivationPolicy policy) = 0;
  // Puts the chosen application icon into effect (its controller logs the change).
  virtual void applyApplicationIcon(const AppIconIdentifier& identifier,
                                    std::string_view source) = 0;
  // Brings the application's windows in front of the others'.
  virtual void activateApplication() = 0;

  virtual void createStatusItem() = 0;
  virtual void removeStatusItem() = 0;
  // Draws the state with its description; true when the item shows an image, false when it
  // falls back to the description as text.
  virtual bool drawStatusItem(StatusItemPresentation presentation,
                              const std::string& description) = 0;
  virtual void setStatusItemAlpha(double alpha) = 0;
  // Replaces the status menu's entries; `menuID` names this menu in later open and close
  // reports.
  virtual void setStatusMenu(const std::vector<MenuEntry>& entries, std::uint64_t menuID) = 0;

  virtual void setApplicationMenu(const std::vector<MenuDescription>& menus) = 0;
  virtual void setGoMenu(const std::vector<MenuEntry>& entries) = 0;
  virtual void setFindEnabled(bool enabled) = 0;
  // Installs or removes the key monitor that reports key presses to ShellEvents.
  virtual void setShortcutMonitorInstalled(bool installed) = 0;

  // Makes the settings window on the first call (over `contents`), then shows it, brings it to
  // the front and gives it the keyboard; false when there is no window to show.
  virtual bool showSettingsWindow(const SettingsWindowContents& contents) = 0;
  virtual bool isSettingsWindowKey() const = 0;
  // Whether the onboarding's transcript editor is handling a key press of the keyboard now (a
  // key the window system delivers, rather than text an input method commits or the program
  // sets).
  virtual bool isTranscriptEditorHandlingKeyboardKey() const = 0;
  virtual void setSettingsWindowTitle(const std::string& title) = 0;
  // Drops the settings window's content view and what it is over (made over the application,
  // which must outlive them); the window stays, empty. The content disappears first.
  virtual void releaseWindowContents() = 0;
  // The focused window of the application performs its close; nothing without one.
  virtual void closeKeyWindow() = 0;
  virtual void minimizeKeyWindow() = 0;
  // Hides the application's shown windows; shows again the ones it hid.
  virtual void hideApplicationWindows() = 0;
  virtual void showHiddenApplicationWindows() = 0;
  // The focused control performs the edit command (undo, cut, select all, ...).
  virtual void performEditAction(MenuAction action) = 0;
  // A window-modal warning dialog on the settings window; its end goes to ShellEvents (at once
  // when there is no window to hold it).
  virtual void beginSettingsWindowSheet(const lumaro::platform::AlertContent& alert) = 0;
  // An application-modal alert, run to its end.
  virtual void runAlert(const lumaro::platform::AlertContent& alert) = 0;

  virtual void openURL(const std::string& url) = 0;
  virtual void openFolder(const std::filesystem::path& folder) = 0;
};

// What the user does with the surfaces, reported by the Qt part.
class ShellEvents {
 public:
  virtual ~ShellEvents() = default;

  virtual void performMenuAction(MenuAction action, const std::string& representedObject) = 0;
  virtual void statusMenuWillOpen(std::uint64_t menuID, StatusMenuOpenSource source) = 0;
  virtual void statusMenuDidClose(std::uint64_t menuID) = 0;
  virtual void goMenuWillOpen() = 0;
  virtual void applicationMenuWillOpen() = 0;
  // True when the press was the application's shortcut and is consumed.
  virtual bool handleKeyPress(const struct ShortcutKeyPress& press) = 0;
  virtual void settingsWindowWillClose() = 0;
  virtual void settingsWindowMiniaturizedChanged(bool miniaturized) = 0;
  // The settings window's sheet ended: the chosen button's index, none when it ended without an
  // answer.
  virtual void settingsWindowSheetEnded(std::optional<std::size_t> button) = 0;
  // The settings window's root asks for the coordinator's start as onboarding advances (nothing
  // once it has started).
  virtual void coordinatorStartRequested() = 0;
};

}  // namespace kestrune
