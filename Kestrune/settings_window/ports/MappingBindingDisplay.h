#pragma once

// How the settings window shows one button binding, and whether it may write it from there.

#include <optional>
#include <string>
#include <variant>

#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"

namespace kestrune {

struct MappingBindingDisplay {
  std::optional<ConfiguredButtonAction> configured;  // the action bound
  std::string compact;                               // the short text of the binding
  std::string detailed;                              // the long text of the binding
  bool isEditable = false;  // whether the binding may be written from where it is shown
  friend bool operator==(const MappingBindingDisplay&, const MappingBindingDisplay&) = default;
};

// A value shown for a binding: its own, one it inherits, or none to be had.
template <class Value>
struct ExplicitMappingValue {
  Value value;
  friend bool operator==(const ExplicitMappingValue&, const ExplicitMappingValue&) = default;
};
struct InheritedMappingValue {
  friend bool operator==(const InheritedMappingValue&, const InheritedMappingValue&) = default;
};
struct UnavailableMappingValue {
  friend bool operator==(const UnavailableMappingValue&, const UnavailableMappingValue&) = default;
};
template <class Value>
using MappingDisplayValue =
    std::variant<ExplicitMappingValue<Value>, InheritedMappingValue, UnavailableMappingValue>;

// An explicit binding may be written when it is editable, an inherited one always, an
// unavailable one never.
inline bool allowsWriting(const MappingDisplayValue<MappingBindingDisplay>& display) {
  if (const auto* own = std::get_if<ExplicitMappingValue<MappingBindingDisplay>>(&display)) {
    return own->value.isEditable;
  }
  return std::holds_alternative<InheritedMappingValue>(display);
}

}  // namespace kestrune
