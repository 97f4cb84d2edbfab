#include "Kestrune/settings_window/SettingsNoticeItems.h"

#include <algorithm>
#include <set>
#include <span>

namespace kestrune {

namespace {

std::vector<std::string> itemKeysIn(const std::vector<std::string>& storageKeys,
                                    std::span<const NoticeItemRow> table, std::string_view fallback,
                                    std::span<const std::string_view> order) {
  std::set<std::string_view> found;
  for (const std::string& storageKey : storageKeys) {
    const auto row = std::ranges::find(table, std::string_view(storageKey), &NoticeItemRow::first);
    found.insert(row == table.end() ? fallback : row->second);
  }
  std::vector<std::string> keys;
  for (std::string_view key : order) {
    if (found.contains(key)) {
      keys.emplace_back(key);
    }
  }
  return keys;
}

}  // namespace

std::vector<std::string> ConfigurationImportNoticeText::affectedItemKeys(
    const std::vector<std::string>& storageKeys) {
  return itemKeysIn(storageKeys, itemKeysByStorageKey, fallbackItemKey, itemKeyOrder);
}

std::vector<std::string> CorruptedSettingsNotice::affectedItemKeys(
    const std::vector<std::string>& storageKeys) {
  return itemKeysIn(storageKeys, itemKeysByStorageKey, fallbackItemKey, itemKeyOrder);
}

}  // namespace kestrune
