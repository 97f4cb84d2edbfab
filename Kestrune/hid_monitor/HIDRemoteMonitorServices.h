#pragma once

// What the HID remote monitor asks of everything outside it, as small interfaces grouped by who
// provides them: the coordinator's handlers and native keys, the system's readers, and the
// application switcher's keys, windows, readers and dismiss observer. The host's side is built
// from the platform families (HIDRemoteMonitorHost.h); the coordinator implements its own. Each
// referenced object outlives the monitors it serves. Main queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard_output/AppSwitcherRecords.h"
#include "Kestrune/keyboard_output/ThreadPause.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

// The actions of a button for hold handling: its single-press and its long-press action.
struct HoldTargetActions {
  ConfiguredButtonAction single;
  ConfiguredButtonAction longPress;

  friend bool operator==(const HoldTargetActions&, const HoldTargetActions&) = default;
};

// The coordinator's handlers of the monitor's actions, holds and button profiles' bindings.
class HIDMonitorActionHandlers {
 public:
  using ProfileID = std::optional<lumaro::Uuid>;

  virtual ~HIDMonitorActionHandlers() = default;
  // Performs a configured action; true on success.
  virtual bool performAction(RemoteButton button, ButtonTrigger trigger,
                             const ConfiguredButtonAction& configured) = 0;
  // Begins holding the key of the action; true when the hold started.
  virtual bool beginHold(const ConfiguredButtonAction& configured) = 0;
  // Lets the held key go.
  virtual void endHold(std::string_view reason) = 0;
  // The button's actions for hold handling; none when the coordinator resolves none.
  virtual std::optional<HoldTargetActions> holdTargets(const ProfileID& profileID,
                                                       RemoteButton button) const = 0;
  // Performs the action a button profile binds to the button and trigger; true when one ran.
  virtual bool performOverrideAction(const ProfileID& profileID, RemoteButton button,
                                     ButtonTrigger trigger) = 0;
  // Whether a button profile binds an action to the button and trigger.
  virtual bool hasOverrideBinding(const ProfileID& profileID, RemoteButton button,
                                  ButtonTrigger trigger) const = 0;
};

// What became of neutralising the remote's native keys.
enum class HIDNativeKeyPreparation {
  // Nothing neutralises them here: the device is used as it is.
  unavailable,
  verified,
  notVerified,
};

// The remote's native keys, neutralised while the monitor holds the remote; the coordinator's.
class HIDMonitorNativeKeys {
 public:
  virtual ~HIDMonitorNativeKeys() = default;
  virtual HIDNativeKeyPreparation prepare() = 0;
  // Undoes prepare().
  virtual void restore() = 0;
};

// What the monitor reads of the system around it.
class HIDMonitorSystemReaders {
 public:
  virtual ~HIDMonitorSystemReaders() = default;
  // Both permissions (listening to input devices, Accessibility) are present right now.
  virtual bool runtimePermissions() const = 0;
  virtual std::optional<std::string> frontmostBundleIdentifier() const = 0;
  virtual std::optional<std::int32_t> frontmostProcessIdentifier() const = 0;
  // The bundle identifiers of the running applications, in the system's order (applications
  // without one are left out).
  virtual std::vector<std::string> runningBundleIdentifiers() const = 0;
  virtual bool karabinerElementsInstalled() const = 0;
};

// The key edges that drive the system's application switcher; pause() holds the calling (main)
// thread between two of them.
class HIDMonitorSwitcherKeys : public ThreadPause {
 public:
  // Posts one marked key edge with exactly these event flags; true when it was posted.
  virtual bool postKeyState(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) = 0;
};

// The windows and applications that a switcher run brings forward.
class HIDMonitorSwitcherWindows {
 public:
  virtual ~HIDMonitorSwitcherWindows() = default;
  virtual MinimizedWindowRestoreResult restoreMinimizedWindow(
      std::optional<std::string> frontmostBundleIdentifier,
      std::optional<std::string> originBundleIdentifier) = 0;
  // The process's standard windows; none when they cannot be read.
  virtual std::optional<int> standardWindowCount(std::int32_t processIdentifier) const = 0;
  // Restores and raises the process's single window; true when it did.
  virtual bool activateWindow(std::int32_t processIdentifier) = 0;
  virtual bool activateApplication(std::int32_t processIdentifier) = 0;
};

// What the system's application switcher shows on screen.
class HIDMonitorSwitcherReaders {
 public:
  virtual ~HIDMonitorSwitcherReaders() = default;
  virtual std::optional<AppSwitcherSelection> selectedApplication() const = 0;
  // The selection as the switcher on screen shows it, asked by the check for a switcher left on
  // screen after a confirmed choice: the switcher reader itself, whatever replaces
  // selectedApplication().
  virtual std::optional<AppSwitcherSelection> selectionOnScreen() const = 0;
  virtual AppSwitcherHudState hudState() const = 0;
  virtual std::optional<std::string> highlightedTitle() const = 0;
  virtual int dockWindowCount() const = 0;
};

// Where the mouse clicks that dismiss the switcher are heard.
class HIDMonitorSwitcherDismissObserver {
 public:
  // Removes an installed observer.
  using Remover = std::function<void()>;

  virtual ~HIDMonitorSwitcherDismissObserver() = default;
  // Installs a mouse-click observer that calls the handler; its remover, none when not installed.
  virtual std::optional<Remover> install(std::function<void()> handler) = 0;
};

// Everything a monitor reaches outside itself.
struct HIDRemoteMonitorServices {
  HIDMonitorActionHandlers& actions;
  HIDMonitorNativeKeys& nativeKeys;
  HIDMonitorSystemReaders& system;
  HIDMonitorSwitcherKeys& switcherKeys;
  HIDMonitorSwitcherWindows& switcherWindows;
  HIDMonitorSwitcherReaders& switcherReaders;
  HIDMonitorSwitcherDismissObserver& switcherDismissObserver;
};

}  // namespace kestrune
