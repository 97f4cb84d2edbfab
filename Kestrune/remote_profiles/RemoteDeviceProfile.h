#pragma once

// A remote the user has added: its model, names, the Bluetooth and HID handles it is bound to,
// the identity token of its serial number, and its own button mappings. Plain values, copied
// freely; the settings store keeps the list on the main queue. JSON coding: RemoteProfilesJson.h.

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "Foundation/Uuid.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

// The button mappings of one remote. Every map is keyed by text (button raw values, and trigger
// raw values inside secondaryButtonBindings), so keys that name no button or trigger of this
// build are kept and written back; the typed views leave them out.
struct RemoteDeviceMappings {
  std::map<std::string, ButtonAction> buttonBindings;
  std::map<std::string, CustomKeyboardShortcut> buttonShortcuts;
  // Absent rather than empty when built by make().
  std::optional<std::map<std::string, lumaro::Uuid>> buttonApplicationProfileIDs;
  std::map<std::string, std::map<std::string, ConfiguredButtonAction>> secondaryButtonBindings;
  // Only true entries, and absent rather than empty, when built by make().
  std::optional<std::map<std::string, bool>> buttonRapidPressEnabled;
  // The remote's press timings and hold modes.
  std::optional<RemoteButtonInteractionSettings> interactionSettings;

  // The stored form of typed maps: keys become raw values, an empty application-profile map
  // and a rapid-press map without a true flag become absent; the settings are kept as given.
  // Never fails.
  static RemoteDeviceMappings make(
      const std::map<RemoteButton, ButtonAction>& buttonBindings,
      const std::map<RemoteButton, CustomKeyboardShortcut>& buttonShortcuts,
      const std::map<RemoteButton, lumaro::Uuid>& buttonApplicationProfileIDs,
      const std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>&
          secondaryButtonBindings,
      const std::map<RemoteButton, bool>& buttonRapidPressEnabled,
      std::optional<RemoteButtonInteractionSettings> interactionSettings);

  // Typed views, computed on every call: entries whose key is no button (or, inside the
  // secondary bindings, no trigger) are left out, and so is a button whose trigger map is then
  // empty.
  std::map<RemoteButton, ButtonAction> parsedButtonBindings() const;
  std::map<RemoteButton, CustomKeyboardShortcut> parsedButtonShortcuts() const;
  std::map<RemoteButton, lumaro::Uuid> parsedButtonApplicationProfileIDs() const;
  std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>
  parsedSecondaryButtonBindings() const;
  std::map<RemoteButton, bool> parsedButtonRapidPressEnabled() const;

  friend bool operator==(const RemoteDeviceMappings&, const RemoteDeviceMappings&) = default;
};

struct RemoteDeviceProfile {
  lumaro::Uuid id;
  XiaomiRemoteModel model = XiaomiRemoteModel::unknown;
  // The empty text when the remote has no name of its own.
  std::string customName;
  std::optional<std::string> lastKnownBluetoothName;
  std::optional<lumaro::Uuid> bluetoothIdentifier;
  // Lower-case hexadecimal fingerprint of the remote's HID device.
  std::optional<std::string> hidFingerprint;
  // Identity token of the remote's serial number (RemoteDeviceIdentity::token).
  std::optional<std::string> hardwareIdentity;
  RemoteDeviceMappings mappings;

  friend bool operator==(const RemoteDeviceProfile&, const RemoteDeviceProfile&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::RemoteDeviceMappings> {
  using M = kestrune::RemoteDeviceMappings;
  static constexpr auto fields = std::make_tuple(
      field("buttonBindings", &M::buttonBindings), field("buttonShortcuts", &M::buttonShortcuts),
      field("buttonApplicationProfileIDs", &M::buttonApplicationProfileIDs),
      field("secondaryButtonBindings", &M::secondaryButtonBindings),
      field("buttonRapidPressEnabled", &M::buttonRapidPressEnabled),
      field("interactionSettings", &M::interactionSettings));
};

template <>
struct lumaro::json::RecordFields<kestrune::RemoteDeviceProfile> {
  using P = kestrune::RemoteDeviceProfile;
  static constexpr auto fields = std::make_tuple(
      field("id", &P::id), field("model", &P::model), field("customName", &P::customName),
      field("lastKnownBluetoothName", &P::lastKnownBluetoothName),
      field("bluetoothIdentifier", &P::bluetoothIdentifier),
      field("hidFingerprint", &P::hidFingerprint), field("hardwareIdentity", &P::hardwareIdentity),
      field("mappings", &P::mappings));
};
