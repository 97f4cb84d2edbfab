#pragma once

// The checks that imported configurations and restored snapshots apply to single entries before
// they store them. Pure: each looks only at the value it is given (an application profile also
// at the workspace) and returns a cleaned copy or a refusal; the callers decide what a refusal
// means. Texts count user-perceived characters. Any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/settings/AppConfiguration.h"

namespace lumaro::platform {
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

std::optional<ConfiguredButtonAction> validatedConfiguredAction(
    const ConfiguredButtonAction& action);
ImportedApplicationProfile validatedApplicationProfile(
    const CustomApplicationProfile& profile, const lumaro::platform::Workspace& workspace);
bool isWellFormedBundleIdentifier(std::string_view identifier);
bool isWellFormedApplicationBundlePath(std::string_view path);
std::optional<AccessibilityFocusTarget> validatedAccessibilityTarget(
    const AccessibilityFocusTarget& target);
std::optional<ScrollRegionTarget> validatedScrollRegionTarget(const ScrollRegionTarget& target);
bool gestureTimingsAreWellFormed(const std::map<std::string, RemoteButtonGestureTiming>& timings);
std::optional<CustomKeyboardShortcut> validatedMacMicrophoneShortcut(
    const CustomKeyboardShortcut& shortcut);

}  // namespace kestrune
