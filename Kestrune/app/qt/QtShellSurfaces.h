#pragma once

// The shell's surfaces over Qt Widgets: the status item is a tray icon with a menu (its
// about-to-show and about-to-hide are the menu's opening and closing; a Trigger activation is
// a left click, Context a right click), drawn into the icon's pixmaps with its alpha, dimming
// and tint; the settings window is a main window whose menu bar is the application menu; the
// sheet is a window-modal message box on it. This desktop has no activation policy: the policy
// is kept here as the shell last set it. Without a system tray (offscreen, some desktops) the
// item still exists for the shell's logic and its log. Makes its widgets only once the Qt
// application object exists, and goes before it; main thread only.

#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Kestrune/app/ShellSurfaces.h"
#include "Kestrune/app/qt/QtAppIcons.h"

class QAction;
class QMainWindow;
class QMenu;
class QObject;
class QSystemTrayIcon;
class QWidget;

namespace kestrune {

class KestruneRootView;

class QtShellSurfaces final : public ShellSurfaces {
 public:
  // `resourceFolder`: where the status item's images are looked for.
  explicit QtShellSurfaces(std::optional<std::filesystem::path> resourceFolder);
  ~QtShellSurfaces() override;
  QtShellSurfaces(const QtShellSurfaces&) = delete;
  QtShellSurfaces& operator=(const QtShellSurfaces&) = delete;

  // Where the user's doings go; set once, before the shell makes any surface.
  void setEvents(ShellEvents& events) { events_ = &events; }

  lumaro::platform::ApplicationActivationPolicy activationPolicy() const override;
  bool setActivationPolicy(lumaro::platform::ApplicationActivationPolicy policy) override;
  void applyApplicationIcon(const AppIconIdentifier& identifier, std::string_view source) override;
  void activateApplication() override;
  void createStatusItem() override;
  void removeStatusItem() override;
  bool drawStatusItem(StatusItemPresentation presentation, const std::string& description) override;
  void setStatusItemAlpha(double alpha) override;
  void setStatusMenu(const std::vector<MenuEntry>& entries, std::uint64_t menuID) override;
  void setApplicationMenu(const std::vector<MenuDescription>& menus) override;
  void setGoMenu(const std::vector<MenuEntry>& entries) override;
  void setFindEnabled(bool enabled) override;
  void setShortcutMonitorInstalled(bool installed) override;
  bool showSettingsWindow(const SettingsWindowContents& contents) override;
  bool isSettingsWindowKey() const override;
  bool isTranscriptEditorHandlingKeyboardKey() const override;
  void setSettingsWindowTitle(const std::string& title) override;
  void releaseWindowContents() override;
  void closeKeyWindow() override;
  void minimizeKeyWindow() override;
  void hideApplicationWindows() override;
  void showHiddenApplicationWindows() override;
  void performEditAction(MenuAction action) override;
  void beginSettingsWindowSheet(const lumaro::platform::AlertContent& alert) override;
  void runAlert(const lumaro::platform::AlertContent& alert) override;
  void openURL(const std::string& url) override;
  void openFolder(const std::filesystem::path& folder) override;

  // For tests: the tray icon while the item exists, its menu, and the settings window.
  QSystemTrayIcon* statusItem() const { return tray_; }
  QMenu* statusMenu() const { return statusMenu_; }
  QMainWindow* settingsWindow() const { return window_; }
  // The icon the item shows now, drawn at the given device pixel ratio.
  QImage statusItemImage(double devicePixelRatio) const;

 private:
  class KeyMonitor;
  class SettingsWindow;

  void redrawStatusItem();
  void fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries);

  std::optional<std::filesystem::path> resourceFolder_;
  ShellEvents* events_ = nullptr;
  lumaro::platform::ApplicationActivationPolicy policy_ =
      lumaro::platform::ApplicationActivationPolicy::regular;

  QSystemTrayIcon* tray_ = nullptr;
  QMenu* statusMenu_ = nullptr;
  std::uint64_t statusMenuID_ = 0;
  StatusMenuOpenSource pendingOpenSource_ = StatusMenuOpenSource::other;
  std::optional<StatusItemPresentation> presentation_;
  std::string description_;
  double alpha_ = 1.0;

  // Made on first use, once the application object exists.
  std::unique_ptr<QtAppIconController> appIcons_;
  QMainWindow* window_ = nullptr;
  QMenu* goMenu_ = nullptr;
  QAction* findAction_ = nullptr;
  // The menu bar's menus, kept for a window made after them.
  std::vector<MenuDescription> pendingMenus_;
  bool findEnabled_ = false;
  std::vector<QPointer<QWidget>> hiddenWindows_;
  std::unique_ptr<KeyMonitor> keyMonitor_;
  // The surfaces' own object: the context of every connection made here.
  std::unique_ptr<QObject> context_;
};

}  // namespace kestrune
