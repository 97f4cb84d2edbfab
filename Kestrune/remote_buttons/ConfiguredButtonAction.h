#pragma once

// What one binding of a button and trigger does: a catalogue action with the data some actions
// need (a recorded shortcut, a custom application profile, a stored combination). Plain value,
// coded to JSON with keys equal to the field names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/remote_buttons/ButtonAction.h"

namespace kestrune {

// A key that a hold keeps pressed, with the event flags it is posted with.
struct HoldableKey {
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  friend bool operator==(const HoldableKey&, const HoldableKey&) = default;
};

struct ConfiguredButtonAction {
  ButtonAction action = ButtonAction::disabled;
  std::optional<CustomKeyboardShortcut> shortcut;    // of a customShortcut action
  std::optional<lumaro::Uuid> applicationProfileID;  // of an openCustomApplication action
  std::optional<std::string> macroID;                // of a combinationAction action

  // The disabled action with nothing else.
  static ConfiguredButtonAction disabled() { return {}; }

  // A custom shortcut without a shortcut becomes the disabled action; anything else is kept.
  ConfiguredButtonAction normalizedForExecution() const;
  // The arrow key a hold-down mode keeps pressed: the four arrow actions, or a custom shortcut
  // on an arrow key with its event flags.
  std::optional<HoldableKey> holdableKey() const;
  // The arrows and Delete, or a custom shortcut that is a repeatable navigation key.
  bool isDirectionalOrDeleteBackward() const;
  // Whether holding a button may repeat this action: never the disabled action or the
  // application switcher; the catalogue's repeatable actions; a custom shortcut on a repeatable
  // navigation key.
  bool allowsHoldRepeat() const;

  friend bool operator==(const ConfiguredButtonAction&, const ConfiguredButtonAction&) = default;
};

// JSON text, coded in RemoteButtonsJson.cpp.
lumaro::json::EncodeResult encodeJson(const ConfiguredButtonAction& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<ConfiguredButtonAction> decodeJson(
    std::string_view text, lumaro::json::As<ConfiguredButtonAction>);

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::ConfiguredButtonAction> {
  using C = kestrune::ConfiguredButtonAction;
  static constexpr auto fields = std::make_tuple(
      field("action", &C::action), field("shortcut", &C::shortcut),
      field("applicationProfileID", &C::applicationProfileID), field("macroID", &C::macroID));
};
