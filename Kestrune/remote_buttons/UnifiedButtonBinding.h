#pragma once

// The record that says which configured action a button of a remote performs for one trigger,
// and the small records of the mapping pages: mapping profiles, the macro library and macro
// titles. Plain values.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

// Coded to JSON; the settings store finds a binding by profile, button and trigger.
struct UnifiedButtonBinding {
  std::optional<lumaro::Uuid> remoteProfileID;  // absent: a binding of no particular profile
  RemoteButton button = RemoteButton::ok;
  ButtonTrigger trigger = ButtonTrigger::singleClick;
  ConfiguredButtonAction configured;
  friend bool operator==(const UnifiedButtonBinding&, const UnifiedButtonBinding&) = default;
};

// A named set of mappings to choose from. Not coded.
struct ButtonMappingProfile {
  lumaro::Uuid id;
  std::string name;
  bool isDefault = false;
  friend bool operator==(const ButtonMappingProfile&, const ButtonMappingProfile&) = default;
};

// An entry of the library of multi-step actions (macros). Not coded.
struct ButtonLibraryAction {
  std::string id;  // what a configured action's macroID refers to
  std::string name;
  int stepCount = 0;
  friend bool operator==(const ButtonLibraryAction&, const ButtonLibraryAction&) = default;
};

struct ProfileMacroTitle {
  // The name of the first library entry whose identifier equals the macro identifier;
  // the unavailable text when there is no identifier or no such entry.
  static std::string resolve(const std::optional<std::string>& macroID,
                             std::span<const ButtonLibraryAction> library,
                             std::string_view unavailable);
};

// JSON text, coded in RemoteButtonsJson.cpp.
lumaro::json::EncodeResult encodeJson(const UnifiedButtonBinding& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<UnifiedButtonBinding> decodeJson(std::string_view text,
                                                            lumaro::json::As<UnifiedButtonBinding>);
lumaro::json::EncodeResult encodeJson(const std::vector<UnifiedButtonBinding>& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<std::vector<UnifiedButtonBinding>> decodeJson(
    std::string_view text, lumaro::json::As<std::vector<UnifiedButtonBinding>>);

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::UnifiedButtonBinding> {
  using B = kestrune::UnifiedButtonBinding;
  static constexpr auto fields =
      std::make_tuple(field("remoteProfileID", &B::remoteProfileID), field("button", &B::button),
                      field("trigger", &B::trigger), field("configured", &B::configured));
};
