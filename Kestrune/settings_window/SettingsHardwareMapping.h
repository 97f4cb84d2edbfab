#pragma once

// The hardware mapping page's own behaviour over the mapping page's state: the reactions that
// keep its editors, the gesture timing draft and its scroll position consistent while the page
// is shown, the canvas's selection of a trigger or a hold chip, the custom mapping switch, the
// action detail line of the canvas, and the scrolled-state probe. The page never scrolls
// itself: each deferred scroll is one main-queue post, never cancelled, that appends (anchor,
// animated) to scrollRequests() and announces it; the page's widget performs it (top-aligned,
// ease-in-out over 0.25 s when animated, nothing for an anchor that is not in the content). A
// role of the settings window; it keeps only the values it compares reactions against. Main
// queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/ports/MappingBindingDisplay.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

class LocalizationStore;
class SettingsMappingCoordinator;
class SettingsMappingEditor;
class SettingsMappingPage;
class SettingsPermissions;
class SettingsWindowCoordinator;
struct SettingsApplicationsPage;

// The content counts as scrolled once its top lies more than half a point above the area's.
inline bool mappingContentIsScrolled(double contentMinY) {
  return contentMinY < -0.5;
}

// The canvas's detail line of a binding as `display` shows it: while a mapping profile is
// edited, where the binding comes from; otherwise its detailed text. A macro is always named
// by the unavailable macro text. `actionSummary` gives the one-line text of an action,
// `baseSummary` that of the remote's own binding.
std::string mappingActionDetail(
    bool profileEdited, const MappingDisplayValue<MappingBindingDisplay>& display,
    const LocalizationStore& texts,
    const std::function<std::string(const ConfiguredButtonAction&)>& actionSummary,
    const std::function<std::string()>& baseSummary);

class SettingsHardwareMapping final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsMappingPage& page;
    SettingsMappingEditor& editor;
    SettingsApplicationsPage& applications;
    SettingsPermissions& permissions;
    SettingsStores settings;
    SettingsMappingCoordinator& coordinator;
    // Applies the HID settings again after the custom mapping switch.
    SettingsWindowCoordinator& windowCoordinator;
    lumaro::MainQueue& mainQueue;
    const LocalizationStore& texts;
    // Makes the receipts of new save records.
    lumaro::platform::RandomSource& random;
  };

  explicit SettingsHardwareMapping(Services services) : services_(services) {}
  ~SettingsHardwareMapping();
  SettingsHardwareMapping(const SettingsHardwareMapping&) = delete;
  SettingsHardwareMapping& operator=(const SettingsHardwareMapping&) = delete;

  // ---- The page's life ----

  // The page enters the window: the draft is loaded again, the scrolls the page opens with
  // are asked for, and the reactions run from now on, each when its value really changes.
  void pageShown();
  // The page leaves the window: no reaction runs until it is shown again.
  void pageHidden();
  bool isShown() const { return !whileShown_.empty(); }

  // The scrolls asked for so far, oldest first, and the announcement of each new one.
  const std::vector<MappingScrollRequest>& scrollRequests() const { return scrollRequests_; }
  lumaro::Signal<const MappingScrollRequest&>& scrollRequested() { return scrollRequested_; }

  // The scrolled-state probe: the content's top in the scroll area's space, when the probe is
  // first shown and whenever it moves.
  void contentMinYChanged(double contentMinY);

  // ---- What the page's controls call ----

  // The custom mapping switch: the permissions are read again and the setting written; on
  // without both Input Monitoring and Accessibility raises the permission prompt and stops,
  // otherwise the HID settings are applied again.
  void setCustomMappingEnabled(bool enabled);
  // The gesture timing draft, again from the store for the selected remote's model (the
  // default timing without a selected remote); a stored learning of that model is shown as
  // the learning status.
  void loadGestureTimingDraft();
  // The canvas: a trigger of a button opens its binding editor on the filter that suits its
  // action; a hold chip opens the button's hold editor.
  void editTrigger(RemoteButton button, ButtonTrigger trigger);
  void editHold(RemoteButton button);
  // The canvas's detail line of a binding of the selected remote.
  std::string mappingActionDetail(RemoteButton button, ButtonTrigger trigger) const;

 private:
  void selectedRemoteMayHaveChanged();
  void editingTargetMayHaveChanged();
  void holdButtonMayHaveChanged();
  void learningResultChanged(const std::optional<RemoteButtonGestureLearningResult>& result);
  void scrollLater(std::string_view anchor, bool animated);
  std::optional<XiaomiRemoteModel> selectedModel() const;

  Services services_;
  std::vector<MappingScrollRequest> scrollRequests_;
  lumaro::Signal<const MappingScrollRequest&> scrollRequested_;
  // What the reactions last saw, to run only on a real change.
  std::optional<lumaro::Uuid> seenRemoteID_;
  std::optional<XiaomiRemoteModel> seenModel_;
  std::optional<std::string> seenTargetID_;
  std::optional<RemoteButton> seenHoldButton_;
  std::int64_t seenEditorScrollRequest_ = 0;
  std::int64_t seenFilterScrollRequest_ = 0;
  std::int64_t seenVoiceSettingsRequest_ = 0;
  std::optional<RemoteButtonGestureLearningResult> seenLearningResult_;
  std::optional<double> seenContentMinY_;
  std::vector<lumaro::Subscription> whileShown_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
