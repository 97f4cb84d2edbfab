// The usage statistics: the lifetime totals, the day buckets, the ranking of the longest voice
// sessions, and the local usage ledger.

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

void AppSettings::observeUsageStatistics() {
  auto& defaults = services_.defaults;
  observe(totalButtonPressCount,
          [&defaults](std::uint64_t count) { defaults.set(key::totalButtonPressCount, count); });
  observe(totalVoiceDuration,
          [&defaults](double seconds) { defaults.set(key::totalVoiceDuration, seconds); });
  observe(dailyStatistics_,
          [this](const auto& days) { storeJson(key::dailyStatistics, encodedJson(days)); });
  observe(voiceSessionRanking, [this](const auto& ranking) {
    storeJson(key::voiceSessionRanking, encodedJson(ranking));
  });
}

std::vector<VoiceSessionUsageRecord> AppSettings::normalizedVoiceSessionRanking(
    std::vector<VoiceSessionUsageRecord> records) {
  // The stored ranking is used as stored until the ranking rules exist.
  return records;
}

void AppSettings::createLocalUsageLedger() {
  // No local usage ledger is kept yet.
}

}  // namespace kestrune
