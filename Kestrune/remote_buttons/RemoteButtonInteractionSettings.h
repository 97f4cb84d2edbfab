#pragma once

// How a remote profile times presses and what holding each of its buttons does: the
// interaction settings every profile carries, and the per-model press timing. Plain values,
// coded to JSON with keys equal to the field names (RemoteButtonsJson.h); any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"

namespace kestrune {

// Whether the double-click window (50…500) and the long-press time (300…1000) lie in range and
// are multiples of 50, in milliseconds.
bool isValidGestureTiming(std::int64_t doubleClickMilliseconds, std::int64_t longPressMilliseconds);

struct RemoteButtonInteractionSettings {
  std::int64_t doubleClickMilliseconds = 300;
  std::int64_t longPressMilliseconds = 550;
  // Button raw value → hold mode raw value; a button without an entry uses `once`. Texts that
  // are no button or no mode survive reading.
  std::map<std::string, std::string> modes;
  // The buttons the settings store gave repeatSingle when it first created these settings.
  std::optional<std::vector<std::string>> migratedRepeatButtons;

  // The check applied to imported configurations: valid timing, every key a button, every
  // value a mode, hold-down modes only on left and right, and only buttons in the migrated list.
  bool isWellFormed() const;

  friend bool operator==(const RemoteButtonInteractionSettings&,
                         const RemoteButtonInteractionSettings&) = default;
};

// The press timing of one remote model.
struct RemoteButtonGestureTiming {
  std::int64_t doubleClickMilliseconds = 300;
  std::int64_t longPressMilliseconds = 550;
  // Earliest time after the press at which repeatSingle starts repeating.
  std::optional<std::int64_t> repeatSingleStartMilliseconds;

  // Valid timing, and a repeat start, when present, above 0 and a multiple of 50.
  bool isValid() const;

  friend bool operator==(const RemoteButtonGestureTiming&,
                         const RemoteButtonGestureTiming&) = default;
};

// JSON text, coded in RemoteButtonsJson.cpp.
lumaro::json::EncodeResult encodeJson(const RemoteButtonInteractionSettings& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<RemoteButtonInteractionSettings> decodeJson(
    std::string_view text, lumaro::json::As<RemoteButtonInteractionSettings>);
lumaro::json::EncodeResult encodeJson(const RemoteButtonGestureTiming& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<RemoteButtonGestureTiming> decodeJson(
    std::string_view text, lumaro::json::As<RemoteButtonGestureTiming>);

}  // namespace kestrune

// Both times are required and the repeat start optional; no range check on reading.
template <>
struct lumaro::json::RecordFields<kestrune::RemoteButtonGestureTiming> {
  using T = kestrune::RemoteButtonGestureTiming;
  static constexpr auto fields =
      std::make_tuple(field("doubleClickMilliseconds", &T::doubleClickMilliseconds),
                      field("longPressMilliseconds", &T::longPressMilliseconds),
                      field("repeatSingleStartMilliseconds", &T::repeatSingleStartMilliseconds));
};
