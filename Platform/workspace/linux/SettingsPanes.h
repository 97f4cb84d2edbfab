#pragma once

// The settings of a Linux desktop that stand for the settings panes the application links to
// ("x-apple.systempreferences:<pane>?<anchor>"), and the desktop entries that show them on the
// desktops that have them. Pure; any thread.

#include <optional>
#include <span>
#include <string_view>

namespace lumaro::platform {

enum class DesktopSettings { bluetooth, sound, accessibility, keyboard };

// Whether the address is a settings-pane link (its scheme, in any case).
bool isSettingsPaneAddress(std::string_view address);

// The desktop's settings that show what the pane link is about: Bluetooth for the Bluetooth pane
// and its privacy anchor, sound for the microphone's, accessibility for the accessibility's and
// the keyboard for the keyboard pane. None for any other pane or anchor, and for input
// monitoring, which no settings grant on Linux: read access to the remotes' HID nodes and
// /dev/uinput comes from udev rules.
std::optional<DesktopSettings> desktopSettingsForPane(std::string_view address);

// The desktop-file identifiers of the settings' entries, in order of preference: GNOME's, KDE
// Plasma's, then the stand-alone tools that other desktops use.
std::span<const std::string_view> desktopSettingsEntries(DesktopSettings settings);

}  // namespace lumaro::platform
