#pragma once

// What the applications page's shortcut editor does: record, cancel and clear a profile's focus
// shortcut, and store what the recording field captured or report why it could not start. One
// recording runs at a time in the window: recording here ends the mapping page's and moves the
// page's from any other profile, and one feedback line serves both pages, shown only under the
// editor whose context it names. The focus strategy is never changed here. Writes re-read the
// profile by its id, so a profile removed meanwhile stays removed. A role of the settings window
// over the applications and mapping pages' state; it keeps none of its own, and the window's
// roles own the one there is. Log lines go through lumaro::writeLog. Main queue only.

#include <string>

#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/ports/ApplicationsPageRecords.h"

namespace lumaro::platform {
class Accessibility;
}

namespace kestrune {

class ProfileBindingStore;
class SettingsMappingPage;
enum class ShortcutCaptureStartFailure;
struct CustomApplicationProfile;
struct CustomKeyboardShortcut;
struct SettingsApplicationsPage;

class SettingsApplicationShortcutEditor final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsApplicationsPage& applications;
    SettingsMappingPage& mapping;
    ProfileBindingStore& profiles;
    // Asked, with its prompt, after a recording failed for want of trust; none asks nothing.
    lumaro::platform::Accessibility* accessibility = nullptr;
  };

  explicit SettingsApplicationShortcutEditor(Services services) : services_(services) {}

  // Record: the mapping page's recording and the feedback end; the profile records.
  void startApplicationShortcutRecording(const lumaro::Uuid& profileID);
  // Cancel: no profile records; the feedback stays.
  void cancelApplicationShortcutRecording();
  // Clear: the stored profile loses its shortcut and the feedback ends.
  void clearApplicationShortcut(const CustomApplicationProfile& profile);
  // The recording field captured a shortcut: it becomes the stored profile's and success is
  // reported under its editor; nothing at all when the profile is no longer stored.
  void applicationShortcutCaptured(const lumaro::Uuid& profileID,
                                   const CustomKeyboardShortcut& shortcut);
  // The recording could not start: reported under the profile's editor, the recording ends, and
  // for want of trust the system is asked for it with its prompt.
  void applicationShortcutCaptureFailed(const lumaro::Uuid& profileID,
                                        ShortcutCaptureStartFailure failure);

 private:
  Services services_;
};

}  // namespace kestrune
