// Fuzzes each value the settings store keeps as JSON data through its own decoder, as the load
// reads it, with no store built: the first byte picks the key, the rest is the stored text.
// Reading never fails loudly, and a value read once writes and reads back unchanged; the load's
// pure passes over what was read (the profiles' interaction migration, the ranking's order) keep
// it readable. settings_load runs the whole load over these values, far fewer times a second.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "fuzz/FuzzTarget.h"

namespace stored_setting_values_fuzz {

using namespace kestrune;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Reads the text as the load does; what it reads must write back and read back the same.
template <class T>
std::optional<T> readBack(std::string_view text) {
  auto value = lumaro::json::decode<T>(text);
  if (!value) {
    return std::nullopt;
  }
  auto written = lumaro::json::encode(*value);
  require(written.has_value());
  auto again = lumaro::json::decode<T>(*written);
  require(again.has_value() && *again == *value);
  return std::move(*value);
}

using Reader = void (*)(std::string_view text);

// In the order of settings_load's keys.
constexpr Reader kReaders[] = {
    [](std::string_view text) { (void)readBack<CustomKeyboardShortcut>(text); },
    [](std::string_view text) { (void)readBack<std::map<std::string, ButtonAction>>(text); },
    [](std::string_view text) {
      (void)readBack<std::map<std::string, CustomKeyboardShortcut>>(text);
    },
    [](std::string_view text) { (void)readBack<std::map<std::string, lumaro::Uuid>>(text); },
    [](std::string_view text) { (void)readBack<std::map<std::string, bool>>(text); },
    [](std::string_view text) {
      (void)readBack<std::map<std::string, std::map<std::string, ConfiguredButtonAction>>>(text);
    },
    [](std::string_view text) { (void)readBack<std::vector<CustomApplicationProfile>>(text); },
    [](std::string_view text) { (void)readBack<ConfiguredButtonAction>(text); },
    [](std::string_view text) {
      (void)readBack<std::map<std::string, DailyUsageStatistics>>(text);
    },
    [](std::string_view text) {
      if (auto ranking = readBack<std::vector<VoiceSessionUsageRecord>>(text)) {
        const auto normalized = UsageStatisticsStore::normalizedVoiceSessionRanking(*ranking);
        require(UsageStatisticsStore::normalizedVoiceSessionRanking(normalized) == normalized);
      }
    },
    [](std::string_view text) { (void)readBack<RemoteButtonInteractionSettings>(text); },
    [](std::string_view text) {
      if (auto profiles = readBack<std::vector<RemoteDeviceProfile>>(text)) {
        for (auto& profile : *profiles) {
          // Every profile leaves the migration with interaction settings that read back.
          const auto migrated = InteractionSettingsStore::migratingButtonInteraction(
              std::move(profile), ProfileBindingStore::defaultBindings());
          require(migrated.mappings.interactionSettings.has_value());
          auto written = lumaro::json::encode(migrated);
          require(written && lumaro::json::decode<RemoteDeviceProfile>(*written) == migrated);
        }
      }
    },
    [](std::string_view text) { (void)lumaro::Uuid::parse(text); },
    [](std::string_view text) {
      (void)readBack<std::map<std::string, RemoteButtonGestureTiming>>(text);
    },
    [](std::string_view text) {
      (void)readBack<std::map<std::string, StoredButtonGestureLearning>>(text);
    },
    [](std::string_view text) { (void)readBack<std::vector<UnifiedButtonBinding>>(text); },
    [](std::string_view text) { (void)readBack<VoiceToolUserBinding>(text); },
};

}  // namespace stored_setting_values_fuzz

LUMARO_FUZZ_TARGET(stored_setting_values)(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  using stored_setting_values_fuzz::kReaders;
  kReaders[data[0] % std::size(kReaders)](text);
  return 0;
}
