#pragma once

// Everything outside the HID remote monitor that it reaches through a callback fixed at
// construction, in one struct. The factory fills the hooks that have a default from the host's
// families; the coordinator sets its own handlers (actions, holds, overrides, native keys)
// before it builds the monitor.
// Main queue, except `diagnosticLogger`, which the report thread calls.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard_output/AppSwitcherRecords.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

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

// The actions of a button for hold handling: its single-press and its long-press action.
struct HoldTargetActions {
  ConfiguredButtonAction single;
  ConfiguredButtonAction longPress;
};

struct HIDRemoteMonitorHooks {
  using ProfileID = std::optional<lumaro::Uuid>;
  // Removes an installed observer.
  using Remover = std::function<void()>;

  // Both permissions (listening to input devices, Accessibility) are present right now.
  std::function<bool()> runtimePermissions;
  // Performs a configured action; true on success.
  std::function<bool(RemoteButton, ButtonTrigger, const ConfiguredButtonAction&)> actionPerformer;
  std::function<bool(const ConfiguredButtonAction&)> holdBeginPerformer;
  std::function<void(std::string_view reason)> holdEndPerformer;
  // Optional: empty when the coordinator resolves no hold targets.
  std::function<std::optional<HoldTargetActions>(ProfileID, RemoteButton)> holdTargetResolver;
  // Performs the action a button profile binds to the button and trigger; true when one ran.
  std::function<bool(ProfileID, RemoteButton, ButtonTrigger)> overrideActionPerformer;
  std::function<bool(ProfileID, RemoteButton, ButtonTrigger)> hasOverrideBinding;
  std::function<std::optional<std::string>()> frontmostBundleIdentifier;
  std::function<std::optional<std::int32_t>()> frontmostProcessIdentifier;
  // One diagnostic line; any thread.
  std::function<void(std::string line)> diagnosticLogger;
  std::function<bool()> karabinerElementsInstalled;
  // The bundle identifiers of the running applications, in the system's order (applications
  // without one are left out).
  std::function<std::vector<std::string>()> runningBundleIdentifiers;
  // Optional: neutralises the remote's native keys; true when verified.
  std::function<bool()> prepareNativeKeys;
  std::function<void()> restoreNativeKeys;
  bool directionalNativeFallback = false;

  // Posts one marked key edge (key code, down, exactly these event flags); true when it was
  // posted.
  std::function<bool(std::uint16_t keyCode, bool keyDown, std::uint64_t flags)>
      appSwitcherKeyStatePoster;
  // Blocks the calling (main) thread for the pause between two switcher key edges; a real sleep
  // when empty.
  std::function<void(lumaro::Duration)> appSwitcherPause;
  std::function<MinimizedWindowRestoreResult(std::optional<std::string> frontmostBundleIdentifier,
                                             std::optional<std::string> originBundleIdentifier)>
      minimizedWindowRestorer;
  std::function<std::optional<int>(std::int32_t processIdentifier)> windowCounter;
  std::function<bool(std::int32_t processIdentifier)> windowActivator;
  std::function<bool(std::int32_t processIdentifier)> applicationActivator;
  std::function<std::optional<AppSwitcherSelection>()> appSwitcherSelectedApplication;
  // The selection as the switcher on screen shows it, asked by the check for a switcher left
  // on screen after a confirmed choice: the switcher reader itself, whatever replaces
  // `appSwitcherSelectedApplication`.
  std::function<std::optional<AppSwitcherSelection>()> appSwitcherSelectionOnScreen;
  std::function<AppSwitcherHudState()> appSwitcherHudState;
  std::function<std::optional<std::string>()> appSwitcherHighlightedTitle;
  std::function<int()> appSwitcherDockWindowCount;
  // Installs a mouse-click observer that calls the handler; its remover, none when not installed.
  std::function<std::optional<Remover>(std::function<void()> handler)>
      appSwitcherDismissObserverInstaller;
};

// The host families the default hooks read. All must outlive the hooks.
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
  // How the main thread is held between the switcher's key edges; a real sleep when empty.
  std::function<void(lumaro::Duration)> pause;
};

// The hooks with every default filled in; the coordinator's handlers are left empty.
HIDRemoteMonitorHooks makeDefaultHIDRemoteMonitorHooks(const HIDRemoteMonitorPlatform& platform);

// Whether Karabiner-Elements is installed: its application was found, or
// "/Applications/Karabiner-Elements.app" or its support folder
// "/Library/Application Support/org.pqrs.Karabiner-Elements" exists.
bool isKarabinerElementsInstalled(
    const std::optional<std::filesystem::path>& applicationURL,
    const std::function<bool(const std::filesystem::path&)>& fileExists);

}  // namespace kestrune
