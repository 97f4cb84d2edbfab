#pragma once

// The local usage statistics the settings store keeps: where presses and voice sessions came
// from, one bucket per calendar day with its details, and the entries of the ranking of the
// longest voice sessions. Plain values coded to JSON with keys equal to the field names; the
// store owns them on the main queue.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace kestrune {

// Which control a press used: a remote button, or the voice control that starts a session.
// Only its text is stored, as the key of the per-control counts.
struct ButtonUsageControl {
  RemoteButton button;
  friend bool operator==(const ButtonUsageControl&, const ButtonUsageControl&) = default;
};
struct VoiceUsageControl {
  friend bool operator==(const VoiceUsageControl&, const VoiceUsageControl&) = default;
};
using UsageControl = std::variant<ButtonUsageControl, VoiceUsageControl>;

// "button.<button raw value>" (button.volume_up) or "voice".
inline std::string usageControlText(const UsageControl& control) {
  if (const auto* pressed = std::get_if<ButtonUsageControl>(&control)) {
    return "button." + std::string(lumaro::toRaw(pressed->button));
  }
  return "voice";
}

// The two sums every count and duration of the statistics goes through, so that nothing wraps
// or becomes infinite: counts stop at the largest unsigned 64-bit value; durations count an
// operand below zero or not a number as 0 and stop at the largest finite double.
inline std::uint64_t usageCountSum(std::uint64_t a, std::uint64_t b) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}
inline double usageDurationSum(double a, double b) {
  const double sum = (a > 0 ? a : 0) + (b > 0 ? b : 0);
  return std::isfinite(sum) ? sum : std::numeric_limits<double>::max();
}

// The details of one day. Source keys are UsageEventSource raw values, hour keys 0 to 23 of
// the recording calendar.
struct DailyUsageMetadata {
  // 1 once anything was recorded with details. Read as 1 when a stored record has no version;
  // the empty details of a new or older bucket (empty()) have version 0.
  std::int64_t schemaVersion = 1;
  std::optional<lumaro::Date> firstActivityAt;
  std::optional<lumaro::Date> lastActivityAt;
  std::map<std::string, std::uint64_t> buttonPressCountBySource;
  // Keyed by the control's text: "button.<button raw value>" or "voice".
  std::map<std::string, std::uint64_t> buttonPressCountByControl;
  std::map<std::int64_t, std::uint64_t> buttonPressCountByHour;
  std::uint64_t voiceSessionCount = 0;
  std::map<std::string, std::uint64_t> voiceSessionCountBySource;
  std::map<std::int64_t, std::uint64_t> voiceSessionCountByEndHour;
  std::map<std::string, double> voiceDurationBySource;
  std::map<std::int64_t, double> voiceDurationByEndHour;
  double longestVoiceSessionDuration = 0;
  std::map<std::string, double> longestVoiceSessionDurationBySource;
  std::set<std::string> timeZoneIdentifiers;
  std::set<std::string> calendarIdentifiers;

  static DailyUsageMetadata empty() {
    DailyUsageMetadata metadata;
    metadata.schemaVersion = 0;
    return metadata;
  }

  friend bool operator==(const DailyUsageMetadata&, const DailyUsageMetadata&) = default;
};

// The value stored under each day key ("2025-03-07").
struct DailyUsageStatistics {
  std::uint64_t buttonPressCount = 0;
  double voiceDuration = 0;  // seconds
  DailyUsageMetadata metadata = DailyUsageMetadata::empty();
  friend bool operator==(const DailyUsageStatistics&, const DailyUsageStatistics&) = default;
};

// One entry of the ranking of the longest voice sessions.
struct VoiceSessionUsageRecord {
  lumaro::Uuid id;
  std::optional<lumaro::Date> startedAt;
  lumaro::Date endedAt;
  double duration = 0;  // seconds
  std::optional<UsageEventSource> source;
  std::optional<std::string> applicationName;  // the application that received the voice
  friend bool operator==(const VoiceSessionUsageRecord&, const VoiceSessionUsageRecord&) = default;
};

// JSON text, coded in SettingsJson.cpp.
lumaro::json::EncodeResult encodeJson(const std::map<std::string, DailyUsageStatistics>& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<std::map<std::string, DailyUsageStatistics>> decodeJson(
    std::string_view text, lumaro::json::As<std::map<std::string, DailyUsageStatistics>>);
lumaro::json::EncodeResult encodeJson(const std::vector<VoiceSessionUsageRecord>& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<std::vector<VoiceSessionUsageRecord>> decodeJson(
    std::string_view text, lumaro::json::As<std::vector<VoiceSessionUsageRecord>>);

}  // namespace kestrune

// Every member may be missing when read and then keeps its default.
template <>
struct lumaro::json::RecordFields<kestrune::DailyUsageMetadata> {
  using M = kestrune::DailyUsageMetadata;
  static constexpr auto fields = std::make_tuple(
      fieldOr("schemaVersion", &M::schemaVersion), field("firstActivityAt", &M::firstActivityAt),
      field("lastActivityAt", &M::lastActivityAt),
      fieldOr("buttonPressCountBySource", &M::buttonPressCountBySource),
      fieldOr("buttonPressCountByControl", &M::buttonPressCountByControl),
      fieldOr("buttonPressCountByHour", &M::buttonPressCountByHour),
      fieldOr("voiceSessionCount", &M::voiceSessionCount),
      fieldOr("voiceSessionCountBySource", &M::voiceSessionCountBySource),
      fieldOr("voiceSessionCountByEndHour", &M::voiceSessionCountByEndHour),
      fieldOr("voiceDurationBySource", &M::voiceDurationBySource),
      fieldOr("voiceDurationByEndHour", &M::voiceDurationByEndHour),
      fieldOr("longestVoiceSessionDuration", &M::longestVoiceSessionDuration),
      fieldOr("longestVoiceSessionDurationBySource", &M::longestVoiceSessionDurationBySource),
      fieldOr("timeZoneIdentifiers", &M::timeZoneIdentifiers),
      fieldOr("calendarIdentifiers", &M::calendarIdentifiers));
};

template <>
struct lumaro::json::RecordFields<kestrune::DailyUsageStatistics> {
  using D = kestrune::DailyUsageStatistics;
  static constexpr auto fields = std::make_tuple(fieldOr("buttonPressCount", &D::buttonPressCount),
                                                 fieldOr("voiceDuration", &D::voiceDuration),
                                                 fieldOr("metadata", &D::metadata));
};

template <>
struct lumaro::json::RecordFields<kestrune::VoiceSessionUsageRecord> {
  using V = kestrune::VoiceSessionUsageRecord;
  static constexpr auto fields =
      std::make_tuple(field("id", &V::id), field("startedAt", &V::startedAt),
                      field("endedAt", &V::endedAt), field("duration", &V::duration),
                      field("source", &V::source), field("applicationName", &V::applicationName));
};
