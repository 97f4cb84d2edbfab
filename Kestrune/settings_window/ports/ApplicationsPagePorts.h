#pragma once

// What the applications page's widgets read and ask for: the custom application profiles and the
// one shown, the remote buttons that open it and its removal's confirmation, the state of its
// three editors (the focus shortcut's recording, the input learning, the scroll region), and the
// binding editor's application picker; and the user's acts on them. Adapted once by
// ApplicationsPageAdapter inside SettingsView. Main queue only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {
class Workspace;
}

namespace kestrune {

class LocalizationStore;
class SettingsVisualRenderingPolicy;
enum class CustomApplicationFocusStrategy;
enum class ScrollEdge;
enum class ScrollPageDirection;
struct ApplicationBindingRef;
struct ConfiguredButtonAction;
struct CustomApplicationProfile;
struct CustomKeyboardShortcut;

class ApplicationsPageSource {
 public:
  virtual ~ApplicationsPageSource() = default;

  // Raised a main-queue turn after anything the page, its editors or the picker show may have
  // changed.
  virtual lumaro::Signal<>& changed() = 0;

  // ---- The list and the detail ----
  // The stored profiles, in stored order.
  virtual std::vector<CustomApplicationProfile> profiles() const = 0;
  // The stored profile with the id, if any.
  virtual std::optional<CustomApplicationProfile> profile(const lumaro::Uuid& id) const = 0;
  // The profile shown as selected: the user's choice unchecked, else the first.
  virtual std::optional<lumaro::Uuid> shownProfileID() const = 0;
  // The selected remote's base bindings that open the profile.
  virtual std::vector<ApplicationBindingRef> bindings(
      const CustomApplicationProfile& profile) const = 0;
  // Whether the profile's removal awaits confirmation.
  virtual bool awaitsRemoval(const CustomApplicationProfile& profile) const = 0;

  // ---- The editors ----
  // The profile whose focus shortcut is being recorded, if any.
  virtual std::optional<lumaro::Uuid> shortcutCaptureProfileID() const = 0;
  virtual std::optional<ShortcutCaptureFeedback> shortcutCaptureFeedback() const = 0;
  virtual std::map<lumaro::Uuid, CustomApplicationLearningState> learningStates() const = 0;
  // The targets that await confirmation.
  virtual std::vector<std::string> pendingVerification() const = 0;
  virtual std::map<lumaro::Uuid, int> scrollRegionCountdowns() const = 0;
  virtual std::map<lumaro::Uuid, std::string> scrollRegionMessages() const = 0;

  // ---- The binding editor's application picker ----
  virtual ConfiguredButtonAction mappingConfiguration(RemoteButton button,
                                                      ButtonTrigger trigger) const = 0;
};

class ApplicationsPageRequests {
 public:
  virtual ~ApplicationsPageRequests() = default;

  // ---- The list and the detail ----
  // A row pressed.
  virtual void selectProfile(const lumaro::Uuid& profileID) = 0;
  // An add button: the application chooser runs, and the profile it answers is shown.
  virtual void addProfile() = 0;
  virtual void chooseFocusOption(const lumaro::Uuid& profileID,
                                 CustomApplicationFocusStrategy strategy) = 0;
  virtual void useFocusShortcut(const lumaro::Uuid& profileID) = 0;
  virtual void leaveFocusShortcut(const lumaro::Uuid& profileID) = 0;
  virtual void testProfile(const CustomApplicationProfile& shown) = 0;
  virtual void openBinding(const ApplicationBindingRef& binding) = 0;
  virtual void requestRemoval(const CustomApplicationProfile& profile) = 0;
  // The confirmation closed without removing.
  virtual void cancelRemoval() = 0;
  virtual void removeProfile(const CustomApplicationProfile& profile) = 0;

  // ---- The focus shortcut editor ----
  virtual void startShortcutRecording(const lumaro::Uuid& profileID) = 0;
  virtual void cancelShortcutRecording() = 0;
  virtual void clearShortcut(const CustomApplicationProfile& profile) = 0;
  virtual void shortcutCaptured(const lumaro::Uuid& profileID, CustomKeyboardShortcut shortcut) = 0;
  virtual void shortcutCaptureFailed(const lumaro::Uuid& profileID,
                                     ShortcutCaptureStartFailure failure) = 0;

  // ---- The input learning editor ----
  virtual void recordInput(const lumaro::Uuid& profileID) = 0;
  virtual void testInput(const CustomApplicationProfile& profile) = 0;

  // ---- The scroll-region editor ----
  virtual void learnScrollRegion(const CustomApplicationProfile& profile) = 0;
  virtual void testScrollRegion(const CustomApplicationProfile& profile,
                                ScrollPageDirection direction) = 0;
  virtual void resetScrollRegion(const CustomApplicationProfile& profile) = 0;
  virtual void testScrollEdge(const CustomApplicationProfile& profile, ScrollEdge edge) = 0;

  // ---- The binding editor's application picker ----
  // A profile's row: the binding opens that profile.
  virtual void chooseTargetProfile(const ShortcutEditingTarget& target,
                                   const lumaro::Uuid& profileID) = 0;
  // The add button: the open panel runs.
  virtual void addTargetApplication(const ShortcutEditingTarget& target) = 0;
  // The link: the applications page opens on the profile.
  virtual void openApplicationConfiguration(const lumaro::Uuid& profileID) = 0;
};

// What the page's widgets take; every reference outlives them.
struct ApplicationsPagePorts {
  ApplicationsPageSource& source;
  ApplicationsPageRequests& requests;
  const LocalizationStore& texts;
  const SettingsVisualRenderingPolicy& renderingPolicy;
  // Where the rows find the applications' icons.
  const lumaro::platform::Workspace& workspace;
  lumaro::MainQueue& mainQueue;
  // What the shortcut editor's recording field records over; none: it cannot record.
  const std::optional<ShortcutCaptureMonitor::Dependencies>& shortcutCapture;
};

}  // namespace kestrune
