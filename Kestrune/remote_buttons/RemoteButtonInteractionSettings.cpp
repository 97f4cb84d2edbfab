#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"

#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettingsJson.h"

namespace kestrune {

namespace {

bool inSteps(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
  return value >= lowest && value <= highest && value % 50 == 0;
}

// The two buttons whose arrow keys may be held down.
bool allowsHoldDownMode(std::string_view button) {
  return button == "left" || button == "right";
}

bool isHoldDownText(std::string_view mode) {
  const auto parsed = lumaro::fromRaw<RemoteButtonHoldMode>(mode);
  return parsed && isHoldDown(*parsed);
}

}  // namespace

bool isValidGestureTiming(std::int64_t doubleClickMilliseconds,
                          std::int64_t longPressMilliseconds) {
  return inSteps(doubleClickMilliseconds, 50, 500) && inSteps(longPressMilliseconds, 300, 1000);
}

bool RemoteButtonInteractionSettings::isWellFormed() const {
  if (!isValidGestureTiming(doubleClickMilliseconds, longPressMilliseconds)) {
    return false;
  }
  for (const auto& [button, mode] : modes) {
    if (!lumaro::fromRaw<RemoteButton>(button) || !lumaro::fromRaw<RemoteButtonHoldMode>(mode)) {
      return false;
    }
    if (isHoldDownText(mode) && !allowsHoldDownMode(button)) {
      return false;
    }
  }
  if (migratedRepeatButtons) {
    for (const auto& button : *migratedRepeatButtons) {
      if (!lumaro::fromRaw<RemoteButton>(button)) {
        return false;
      }
    }
  }
  return true;
}

bool RemoteButtonGestureTiming::isValid() const {
  if (!isValidGestureTiming(doubleClickMilliseconds, longPressMilliseconds)) {
    return false;
  }
  return !repeatSingleStartMilliseconds ||
         (*repeatSingleStartMilliseconds > 0 && *repeatSingleStartMilliseconds % 50 == 0);
}

}  // namespace kestrune

namespace lumaro::json {

namespace {

using kestrune::RemoteButtonInteractionSettings;

// The stored form: every key optional, a missing or null key keeps its default.
struct StoredSettings {
  std::int64_t doubleClickMilliseconds = 300;
  std::int64_t longPressMilliseconds = 550;
  std::map<std::string, std::string> modes;
  std::optional<std::vector<std::string>> migratedRepeatButtons;
};

}  // namespace

template <>
struct RecordFields<StoredSettings> {
  static constexpr auto fields =
      std::make_tuple(fieldOr("doubleClickMilliseconds", &StoredSettings::doubleClickMilliseconds),
                      fieldOr("longPressMilliseconds", &StoredSettings::longPressMilliseconds),
                      fieldOr("modes", &StoredSettings::modes),
                      field("migratedRepeatButtons", &StoredSettings::migratedRepeatButtons));
};

Json Coder<RemoteButtonInteractionSettings>::encode(const RemoteButtonInteractionSettings& settings,
                                                    Encoder& encoder, const CodingPath& path) {
  const StoredSettings stored{settings.doubleClickMilliseconds, settings.longPressMilliseconds,
                              settings.modes, settings.migratedRepeatButtons};
  return Coder<StoredSettings>::encode(stored, encoder, path);
}

Expected<RemoteButtonInteractionSettings, DecodeError>
Coder<RemoteButtonInteractionSettings>::decode(const Json& json, const CodingPath& path) {
  return Coder<StoredSettings>::decode(json, path).map([](StoredSettings stored) {
    // "holdSingle" is the earlier name of a mode that no longer exists.
    std::erase_if(stored.modes, [](const auto& entry) { return entry.second == "holdSingle"; });
    for (auto& [button, mode] : stored.modes) {
      if (kestrune::isHoldDownText(mode) && !kestrune::allowsHoldDownMode(button)) {
        mode = "once";
      }
    }
    return RemoteButtonInteractionSettings{stored.doubleClickMilliseconds,
                                           stored.longPressMilliseconds, std::move(stored.modes),
                                           std::move(stored.migratedRepeatButtons)};
  });
}

}  // namespace lumaro::json
