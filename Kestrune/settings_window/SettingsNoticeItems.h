#pragma once

// Which setting groups the mapping page's two notices name: the storage keys of the settings
// store that an import dropped, or whose stored value did not decode, turned into the
// localisation keys of their groups. Each notice has its own table and order; a storage key its
// table does not list falls into the group "other", so a non-empty list always names a group.
// Constant tables and pure functions; any thread.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

using NoticeItemRow = std::pair<std::string_view, std::string_view>;

// The configuration import's notice: the entries the last import dropped.
struct ConfigurationImportNoticeText {
  static constexpr std::array<NoticeItemRow, 8> itemKeysByStorageKey{{
      {"buttonBindings", "settings.import_notice.item.button_mapping"},
      {"buttonShortcuts", "settings.import_notice.item.button_mapping"},
      {"buttonApplicationProfileIDs", "settings.import_notice.item.button_mapping"},
      {"secondaryButtonBindings", "settings.import_notice.item.button_mapping"},
      {"buttonRapidPressEnabled", "settings.import_notice.item.button_mapping"},
      {"continuousRecordingPowerBindingBackup", "settings.import_notice.item.button_mapping"},
      {"customApplicationProfiles", "settings.import_notice.item.custom_application"},
      {"selectedAudioDeviceUID", "settings.import_notice.item.audio_device"},
  }};
  static constexpr std::string_view fallbackItemKey = "settings.import_notice.item.other";
  static constexpr std::array<std::string_view, 4> itemKeyOrder{
      "settings.import_notice.item.button_mapping",
      "settings.import_notice.item.custom_application",
      "settings.import_notice.item.audio_device",
      fallbackItemKey,
  };

  // The distinct item keys of the storage keys, in itemKeyOrder; none for none.
  static std::vector<std::string> affectedItemKeys(const std::vector<std::string>& storageKeys);
};

// The notice of stored settings that could not be read.
struct CorruptedSettingsNotice {
  static constexpr std::array<NoticeItemRow, 10> itemKeysByStorageKey{{
      {"buttonBindings", "settings.corrupted.item.button_mapping"},
      {"buttonShortcuts", "settings.corrupted.item.button_mapping"},
      {"buttonApplicationProfileIDs", "settings.corrupted.item.button_mapping"},
      {"secondaryButtonBindings", "settings.corrupted.item.button_mapping"},
      {"buttonRapidPressEnabled", "settings.corrupted.item.button_mapping"},
      {"continuousRecordingPowerBindingBackup", "settings.corrupted.item.button_mapping"},
      {"customApplicationProfiles", "settings.corrupted.item.custom_application"},
      {"remoteDeviceProfiles", "settings.corrupted.item.remote_device"},
      {"usage.dailyStatistics", "settings.corrupted.item.statistics"},
      {"usage.voiceSessionRanking", "settings.corrupted.item.statistics"},
  }};
  static constexpr std::string_view fallbackItemKey = "settings.corrupted.item.other";
  static constexpr std::array<std::string_view, 5> itemKeyOrder{
      "settings.corrupted.item.button_mapping",
      "settings.corrupted.item.custom_application",
      "settings.corrupted.item.remote_device",
      "settings.corrupted.item.statistics",
      fallbackItemKey,
  };

  static std::vector<std::string> affectedItemKeys(const std::vector<std::string>& storageKeys);
};

}  // namespace kestrune
