#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

#include "Kestrune/remote_profiles/RemoteProfilesJson.h"

namespace kestrune {
namespace {

// The entries of a text-keyed map whose key is a raw value of E, re-keyed by E.
template <class E, class V>
std::map<E, V> typedEntries(const std::map<std::string, V>& stored) {
  std::map<E, V> typed;
  for (const auto& [key, value] : stored) {
    if (auto member = lumaro::fromRaw<E>(key)) {
      typed.emplace(*member, value);
    }
  }
  return typed;
}

template <class E, class V>
std::map<std::string, V> rawKeyed(const std::map<E, V>& typed) {
  std::map<std::string, V> stored;
  for (const auto& [key, value] : typed) {
    stored.emplace(std::string(lumaro::toRaw(key)), value);
  }
  return stored;
}

}  // namespace

RemoteDeviceMappings RemoteDeviceMappings::make(
    const std::map<RemoteButton, ButtonAction>& buttonBindings,
    const std::map<RemoteButton, CustomKeyboardShortcut>& buttonShortcuts,
    const std::map<RemoteButton, lumaro::Uuid>& buttonApplicationProfileIDs,
    const std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>&
        secondaryButtonBindings,
    const std::map<RemoteButton, bool>& buttonRapidPressEnabled,
    std::optional<RemoteButtonInteractionSettings> interactionSettings) {
  RemoteDeviceMappings mappings;
  mappings.buttonBindings = rawKeyed(buttonBindings);
  mappings.buttonShortcuts = rawKeyed(buttonShortcuts);
  if (!buttonApplicationProfileIDs.empty()) {
    mappings.buttonApplicationProfileIDs = rawKeyed(buttonApplicationProfileIDs);
  }
  for (const auto& [button, triggers] : secondaryButtonBindings) {
    mappings.secondaryButtonBindings.emplace(std::string(lumaro::toRaw(button)),
                                             rawKeyed(triggers));
  }
  std::map<std::string, bool> rapid;
  for (const auto& [button, enabled] : buttonRapidPressEnabled) {
    if (enabled) {
      rapid.emplace(std::string(lumaro::toRaw(button)), true);
    }
  }
  if (!rapid.empty()) {
    mappings.buttonRapidPressEnabled = std::move(rapid);
  }
  mappings.interactionSettings = std::move(interactionSettings);
  return mappings;
}

std::map<RemoteButton, ButtonAction> RemoteDeviceMappings::parsedButtonBindings() const {
  return typedEntries<RemoteButton>(buttonBindings);
}

std::map<RemoteButton, CustomKeyboardShortcut> RemoteDeviceMappings::parsedButtonShortcuts() const {
  return typedEntries<RemoteButton>(buttonShortcuts);
}

std::map<RemoteButton, lumaro::Uuid> RemoteDeviceMappings::parsedButtonApplicationProfileIDs()
    const {
  return buttonApplicationProfileIDs ? typedEntries<RemoteButton>(*buttonApplicationProfileIDs)
                                     : std::map<RemoteButton, lumaro::Uuid>{};
}

std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>
RemoteDeviceMappings::parsedSecondaryButtonBindings() const {
  std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>> typed;
  for (const auto& [key, triggers] : secondaryButtonBindings) {
    auto button = lumaro::fromRaw<RemoteButton>(key);
    if (!button) {
      continue;
    }
    auto typedTriggers = typedEntries<ButtonTrigger>(triggers);
    if (!typedTriggers.empty()) {
      typed.emplace(*button, std::move(typedTriggers));
    }
  }
  return typed;
}

std::map<RemoteButton, bool> RemoteDeviceMappings::parsedButtonRapidPressEnabled() const {
  return buttonRapidPressEnabled ? typedEntries<RemoteButton>(*buttonRapidPressEnabled)
                                 : std::map<RemoteButton, bool>{};
}

}  // namespace kestrune

namespace lumaro::json {

Json Coder<kestrune::XiaomiRemoteModel>::encode(kestrune::XiaomiRemoteModel model, Encoder&,
                                                const CodingPath&) {
  return std::string(toRaw(model));
}

Expected<kestrune::XiaomiRemoteModel, DecodeError> Coder<kestrune::XiaomiRemoteModel>::decode(
    const Json& json, const CodingPath& path) {
  if (!json.is_string()) {
    return typeMismatch(path, "String", json);
  }
  const auto& text = json.get_ref<const std::string&>();
  if (auto model = fromRaw<kestrune::XiaomiRemoteModel>(text)) {
    return *model;
  }
  // An earlier build wrote the Chromecast remote with this misspelling.
  if (text == "chromecase_voice_remote") {
    return kestrune::XiaomiRemoteModel::chromecastVoiceRemote;
  }
  return decodeFailure(DecodeErrorKind::dataCorrupted, path, "Unsupported remote model");
}

}  // namespace lumaro::json
