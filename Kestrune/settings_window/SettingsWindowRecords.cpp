#include "Kestrune/settings_window/SettingsWindowRecords.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

std::string ShortcutEditingTarget::id() const {
  return std::string(lumaro::toRaw(button)) + "-" + std::string(lumaro::toRaw(trigger));
}

std::string_view shortcutCaptureFailureName(ShortcutCaptureStartFailure failure) {
  switch (failure) {
    case ShortcutCaptureStartFailure::accessibilityPermissionRequired:
      return "accessibilityPermissionRequired";
    case ShortcutCaptureStartFailure::eventTapUnavailable:
      return "eventTapUnavailable";
  }
  return "eventTapUnavailable";
}

}  // namespace kestrune
