#include "Platform/workspace/linux/SettingsPanes.h"

#include <array>

#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {

namespace {

constexpr std::string_view kSettingsPaneScheme = "x-apple.systempreferences";

constexpr std::array kBluetoothEntries = {
    std::string_view("gnome-bluetooth-panel.desktop"), std::string_view("kcm_bluetooth.desktop"),
    std::string_view("blueman-manager.desktop"), std::string_view("blueberry.desktop")};
constexpr std::array kSoundEntries = {std::string_view("gnome-sound-panel.desktop"),
                                      std::string_view("kcm_pulseaudio.desktop"),
                                      std::string_view("cinnamon-settings-sound.desktop"),
                                      std::string_view("mate-volume-control.desktop"),
                                      std::string_view("org.pulseaudio.pavucontrol.desktop"),
                                      std::string_view("pavucontrol.desktop"),
                                      std::string_view("pavucontrol-qt.desktop")};
constexpr std::array kAccessibilityEntries = {
    std::string_view("gnome-universal-access-panel.desktop"),
    std::string_view("gnome-accessibility-panel.desktop"),
    std::string_view("kcm_access.desktop"),
    std::string_view("cinnamon-settings-universal-access.desktop"),
    std::string_view("mate-at-properties.desktop"),
    std::string_view("xfce4-accessibility-settings.desktop")};
constexpr std::array kKeyboardEntries = {
    std::string_view("gnome-keyboard-panel.desktop"), std::string_view("kcm_keyboard.desktop"),
    std::string_view("cinnamon-settings-keyboard.desktop"),
    std::string_view("mate-keyboard.desktop"), std::string_view("xfce-keyboard-settings.desktop")};

}  // namespace

bool isSettingsPaneAddress(std::string_view address) {
  return urlScheme(address) == kSettingsPaneScheme;
}

std::optional<DesktopSettings> desktopSettingsForPane(std::string_view address) {
  if (!isSettingsPaneAddress(address)) {
    return std::nullopt;
  }
  const std::string_view link = address.substr(kSettingsPaneScheme.size() + 1);
  const std::size_t question = link.find('?');
  const std::string_view pane = link.substr(0, question);
  const std::string_view anchor =
      question == std::string_view::npos ? std::string_view() : link.substr(question + 1);
  if (pane == "com.apple.BluetoothSettings" && anchor.empty()) {
    return DesktopSettings::bluetooth;
  }
  if (pane == "com.apple.Keyboard-Settings.extension" && anchor.empty()) {
    return DesktopSettings::keyboard;
  }
  if (pane != "com.apple.preference.security") {
    return std::nullopt;
  }
  if (anchor == "Privacy_Bluetooth") {
    return DesktopSettings::bluetooth;
  }
  if (anchor == "Privacy_Microphone") {
    return DesktopSettings::sound;
  }
  if (anchor == "Privacy_Accessibility") {
    return DesktopSettings::accessibility;
  }
  return std::nullopt;
}

std::span<const std::string_view> desktopSettingsEntries(DesktopSettings settings) {
  switch (settings) {
    case DesktopSettings::bluetooth:
      return kBluetoothEntries;
    case DesktopSettings::sound:
      return kSoundEntries;
    case DesktopSettings::accessibility:
      return kAccessibilityEntries;
    case DesktopSettings::keyboard:
      return kKeyboardEntries;
  }
  return {};
}

}  // namespace lumaro::platform
