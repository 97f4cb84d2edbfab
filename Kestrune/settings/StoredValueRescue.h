#pragma once

// Reading a stored JSON value that may no longer decode. Data that does not decode is rescued:
// its bytes are copied under "<key>.corrupt", the key is appended to the caller's list of
// corrupted keys, one "SETTINGS decode_failed" line is logged and a public event recorded; the
// value then reads as absent. Loading reads every stored value this way.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"

namespace lumaro::json {
enum class DecodeErrorKind;
struct DecodeError;
}  // namespace lumaro::json

namespace lumaro::platform {
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class PublicDiagnosticEventSink;

class StoredValueRescue {
 public:
  // What the rescue works with; every one outlives it.
  StoredValueRescue(lumaro::platform::UserDefaults& defaults,
                    lumaro::platform::RandomSource& random, PublicDiagnosticEventSink& events)
      : defaults_(defaults), random_(random), events_(events) {}

  // A JSON text reader for one stored value, such as lumaro::json::decode<T>.
  template <class T>
  using Decoder = lumaro::Expected<T, lumaro::json::DecodeError> (*)(std::string_view text);

  // Reads `key` as a data value and decodes it; nothing when the key holds no data value, or
  // when the data does not decode (then rescued).
  template <class T>
  std::optional<T> decode(std::string_view key, std::vector<std::string>& corrupted,
                          Decoder<T> decoder) {
    return decodeData(key, storedData(key), corrupted, decoder);
  }
  // The same for data already read from `key`.
  template <class T>
  std::optional<T> decodeData(std::string_view key, std::optional<lumaro::Bytes> data,
                              std::vector<std::string>& corrupted, Decoder<T> decoder);

  // The data value under `key`; nothing for an absent key or a value of another kind.
  std::optional<lumaro::Bytes> storedData(std::string_view key) const;
  // Records a public event of the load, when its texts pass the event's checks.
  void recordLoadEvent(std::string_view phase, std::string_view result, std::string_view reason);

  // The two words of a decode-failure report: the setting's category ("remote_profiles",
  // "button_mapping", "custom_apps", "usage", "onboarding", "other") and the reason.
  static std::string_view settingCategory(std::string_view key);
  static std::string_view decodeReason(lumaro::json::DecodeErrorKind kind);

 private:
  void rescue(std::string_view key, const lumaro::Bytes& data, lumaro::json::DecodeErrorKind kind,
              std::vector<std::string>& corrupted);

  lumaro::platform::UserDefaults& defaults_;
  lumaro::platform::RandomSource& random_;
  PublicDiagnosticEventSink& events_;
};

template <class T>
std::optional<T> StoredValueRescue::decodeData(std::string_view key,
                                               std::optional<lumaro::Bytes> data,
                                               std::vector<std::string>& corrupted,
                                               Decoder<T> decoder) {
  if (!data) {
    return std::nullopt;
  }
  auto value = decoder(lumaro::stringOf(*data));
  if (!value) {
    rescue(key, *data, value.error().kind, corrupted);
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace kestrune
