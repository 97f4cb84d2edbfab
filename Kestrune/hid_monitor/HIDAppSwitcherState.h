#pragma once

// What the HID remote monitor keeps about one run of the system's application switcher and the
// follow-ups after it ends: the run's timers, the dismiss observer, the counters of its
// diagnostic lines, and the applications it started from, aimed at and left a window layer
// over. Owned by the monitor; main queue only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Kestrune/hid/HIDRemoteScheduling.h"
#include "Kestrune/keyboard_output/AppSwitcherRecords.h"

namespace kestrune {

// The counters of one switcher run, reset whenever a run starts: the arrow repeats per button,
// and the state polls with the few state lines that are worth writing.
struct AppSwitcherDiagnosticPolicy {
  static constexpr int kMaxStateLines = 20;

  int repeatCount = 0;
  // Per button raw value.
  std::map<std::string, int, std::less<>> repeatCounts;
  int statePollCount = 0;
  int stateLineCount = 0;
  std::optional<std::string> lastStateSignature;

  void recordRepeat(std::string_view button);
  // Counts the poll; true when its line is to be written: a change, and fewer than
  // `kMaxStateLines` lines so far.
  bool recordStatePoll(const std::string& signature);
  // "left:3,right:1" in raw-value order; "none" without repeats.
  std::string repeatBreakdown() const;

  friend bool operator==(const AppSwitcherDiagnosticPolicy&,
                         const AppSwitcherDiagnosticPolicy&) = default;
};

struct HIDAppSwitcherState {
  // The run: its time-out, the state poll, the open verification and the arrow check.
  std::optional<HIDRemoteScheduledTask> timeout;
  std::optional<HIDRemoteScheduledTask> frontmostMonitor;
  std::optional<HIDRemoteScheduledTask> openProbe;
  std::optional<HIDRemoteScheduledTask> arrowCheck;
  // After a run: each replaced when scheduled again and cleared when it fires.
  std::optional<HIDRemoteScheduledTask> confirmationProbe;
  std::optional<HIDRemoteScheduledTask> minimizedRestoreProbe;
  std::optional<HIDRemoteScheduledTask> modifierWatchdog;
  std::optional<HIDRemoteScheduledTask> singleWindowTask;
  std::optional<HIDRemoteScheduledTask> foregroundTask;
  std::optional<HIDRemoteScheduledTask> pendingPickerEntry;
  // Holds the installed mouse-click observer; resetting it removes the observer.
  lumaro::Subscription dismissObserver;

  AppSwitcherDiagnosticPolicy diagnostics;
  // The Dock's window count rose above the baseline; an arrow moved the selection.
  bool observedOpen = false;
  bool hasNavigated = false;
  int reopenCount = 0;
  std::optional<int> dockWindowBaseline;
  std::optional<std::string> originBundleIdentifier;
  std::optional<AppSwitcherSelection> targetApplication;
  // The application chosen last, while a window layer may still be open over it.
  std::optional<AppSwitcherSelection> pendingLayerClose;
};

// The fields the switcher's lines write about applications.
namespace app_switcher_text {

// A bundle identifier reported by another application, as one field value: the log's token
// rule keeps ordinary identifiers as they are and turns anything that could forge a field or a
// line into "_"; an absent one reads `placeholder`, an empty one stays empty.
std::string bundleField(const std::optional<std::string>& bundleIdentifier,
                        std::string_view placeholder);
// "bundle_id=<bundle> pid=<pid>", -1 for the pid without a selection.
std::string selectionFields(const std::optional<AppSwitcherSelection>& selection,
                            std::string_view placeholder);
// "absent", "unreadable" or "visible:" and the selected bundle identifier.
std::string hudText(const AppSwitcherHudState& state);
// Cancels the task in the slot, if any, and empties it.
void cancelTask(std::optional<HIDRemoteScheduledTask>& slot);

}  // namespace app_switcher_text

}  // namespace kestrune
