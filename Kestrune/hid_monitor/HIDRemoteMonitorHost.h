#pragma once

// The host's side of the HID remote monitor's services, over the platform families: the system's
// readers and the application switcher's keys, windows, readers and dismiss observer. The
// composition root builds one HIDRemoteMonitorHost and lends it to every monitor, together with
// the coordinator's handlers and native keys. Main queue.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/keyboard_output/AppSwitcherHudReaders.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"

namespace lumaro::platform {
class Accessibility;
class GlobalEventMonitor;
class HidManagerSystem;
class InputSession;
class WindowList;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

inline constexpr std::string_view kKarabinerElementsBundleIdentifier =
    "org.pqrs.Karabiner-Elements";

// Whether Karabiner-Elements is installed: its application was found, or
// "/Applications/Karabiner-Elements.app" or its support folder
// "/Library/Application Support/org.pqrs.Karabiner-Elements" exists.
bool isKarabinerElementsInstalled(
    const std::optional<std::filesystem::path>& applicationURL,
    const std::function<bool(const std::filesystem::path&)>& fileExists);

// The bundle identifiers of the running applications, in the workspace's order, skipping those
// without one.
std::vector<std::string> runningBundleIdentifiers(const lumaro::platform::Workspace& workspace);

// The host families the host's services read. All must outlive the services.
struct HIDRemoteMonitorPlatform {
  const lumaro::platform::HidManagerSystem& hid;
  // Read by the switcher's readers, and written to when a window is restored.
  lumaro::platform::Accessibility& accessibility;
  const lumaro::platform::Workspace& workspace;
  const lumaro::platform::WindowList& windowList;
  // Where the switcher's key edges are posted.
  lumaro::platform::InputSession& events;
  // Whether a file or folder exists at the path; the file system's answer when empty.
  std::function<bool(const std::filesystem::path&)> fileExists;
  // Where the mouse clicks that dismiss the switcher are heard.
  lumaro::platform::GlobalEventMonitor& globalEvents;
  // How the main thread is held between the switcher's key edges (a real sleep of the calling
  // thread in the application).
  ThreadPause& pause;
};

// Permissions from the HID manager and Accessibility trust; the rest from the workspace and, for
// Karabiner-Elements, the file system.
class HostMonitorSystemReaders final : public HIDMonitorSystemReaders {
 public:
  explicit HostMonitorSystemReaders(const HIDRemoteMonitorPlatform& platform);

  bool runtimePermissions() const override;
  std::optional<std::string> frontmostBundleIdentifier() const override;
  std::optional<std::int32_t> frontmostProcessIdentifier() const override;
  std::vector<std::string> runningBundleIdentifiers() const override;
  bool karabinerElementsInstalled() const override;

 private:
  const lumaro::platform::HidManagerSystem& hid_;
  const lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  std::function<bool(const std::filesystem::path&)> fileExists_;
};

// Each edge posted as one marked keyboard event; the pause is the platform's.
class HostMonitorSwitcherKeys final : public HIDMonitorSwitcherKeys {
 public:
  explicit HostMonitorSwitcherKeys(const HIDRemoteMonitorPlatform& platform);

  bool postKeyState(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) override;
  void pause(lumaro::Duration duration) override;

 private:
  lumaro::platform::InputSession& events_;
  ThreadPause& pause_;
};

// The keyboard output's window visibility rules.
class HostMonitorSwitcherWindows final : public HIDMonitorSwitcherWindows {
 public:
  explicit HostMonitorSwitcherWindows(const HIDRemoteMonitorPlatform& platform);

  MinimizedWindowRestoreResult restoreMinimizedWindow(
      std::optional<std::string> frontmostBundleIdentifier,
      std::optional<std::string> originBundleIdentifier) override;
  std::optional<int> standardWindowCount(std::int32_t processIdentifier) const override;
  bool activateWindow(std::int32_t processIdentifier) override;
  bool activateApplication(std::int32_t processIdentifier) override;

 private:
  WindowVisibility windows_;
};

// The keyboard output's readers of the switcher on screen.
class HostMonitorSwitcherReaders final : public HIDMonitorSwitcherReaders {
 public:
  explicit HostMonitorSwitcherReaders(const HIDRemoteMonitorPlatform& platform);

  std::optional<AppSwitcherSelection> selectedApplication() const override;
  std::optional<AppSwitcherSelection> selectionOnScreen() const override;
  AppSwitcherHudState hudState() const override;
  std::optional<std::string> highlightedTitle() const override;
  int dockWindowCount() const override;

 private:
  AppSwitcherHudReaders readers_;
};

// Left, right and other mouse-downs anywhere; the remover removes exactly that monitor.
class HostMonitorSwitcherDismissObserver final : public HIDMonitorSwitcherDismissObserver {
 public:
  explicit HostMonitorSwitcherDismissObserver(const HIDRemoteMonitorPlatform& platform);

  std::optional<Remover> install(std::function<void()> handler) override;

 private:
  lumaro::platform::GlobalEventMonitor& globalEvents_;
};

// The host's services of every monitor, built once by the composition root.
class HIDRemoteMonitorHost final {
 public:
  explicit HIDRemoteMonitorHost(const HIDRemoteMonitorPlatform& platform);
  HIDRemoteMonitorHost(const HIDRemoteMonitorHost&) = delete;
  HIDRemoteMonitorHost& operator=(const HIDRemoteMonitorHost&) = delete;

  // A monitor's services: these, with the coordinator's handlers and native keys.
  HIDRemoteMonitorServices services(HIDMonitorActionHandlers& actions,
                                    HIDMonitorNativeKeys& nativeKeys);

  HostMonitorSystemReaders& system() { return system_; }
  HostMonitorSwitcherKeys& switcherKeys() { return switcherKeys_; }
  HostMonitorSwitcherWindows& switcherWindows() { return switcherWindows_; }
  HostMonitorSwitcherReaders& switcherReaders() { return switcherReaders_; }
  HostMonitorSwitcherDismissObserver& switcherDismissObserver() { return switcherDismissObserver_; }

 private:
  HostMonitorSystemReaders system_;
  HostMonitorSwitcherKeys switcherKeys_;
  HostMonitorSwitcherWindows switcherWindows_;
  HostMonitorSwitcherReaders switcherReaders_;
  HostMonitorSwitcherDismissObserver switcherDismissObserver_;
};

}  // namespace kestrune
