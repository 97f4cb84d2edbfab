#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"

#include <algorithm>
#include <iterator>

#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

std::string applicationKeyOf(const RecordingAssetManifest& manifest) {
  return manifest.applicationKey.value_or(std::string(kUnknownTranscriptApplicationKey));
}

bool isInsideWindow(lumaro::Date endedAt, lumaro::Date now) {
  return endedAt >= now.addingSeconds(-kTranscriptHistoryWindowSeconds);
}

// The items of `items` that `keep` accepts, later end first, equal ends in their order.
template <class Item, class Keep>
std::vector<Item> keptNewestFirst(std::span<const Item> items, Keep keep) {
  std::vector<Item> kept;
  std::ranges::copy_if(items, std::back_inserter(kept), keep);
  std::ranges::stable_sort(
      kept, [](const Item& left, const Item& right) { return left.endedAt > right.endedAt; });
  return kept;
}

}  // namespace

const lumaro::Uuid& TranscriptHistoryEntry::id() const {
  return std::visit([](const auto& carried) -> const lumaro::Uuid& { return carried.sessionID; },
                    item);
}

lumaro::Date TranscriptHistoryEntry::endedAt() const {
  return std::visit([](const auto& carried) { return carried.endedAt; }, item);
}

const std::string& TranscriptHistoryEntry::dayKey() const {
  return std::visit([](const auto& carried) -> const std::string& { return carried.localDateKey; },
                    item);
}

std::string TranscriptTimelineItem::id() const {
  if (const auto* header = std::get_if<DayHeader>(&item)) {
    return "day-" + header->group.id;
  }
  return "entry-" + std::get<Entry>(item).entry.id().uuidString();
}

std::string TranscriptDeletionRequest::id() const {
  struct Identify {
    std::string operator()(const Record& record) const {
      return "record-" + record.record.id.uuidString();
    }
    std::string operator()(const Entry& entry) const {
      return "entry-" + entry.record.id.uuidString();
    }
    std::string operator()(const Recording& recording) const {
      return "recording-" + recording.recording.id.uuidString();
    }
    std::string operator()(const Application& application) const {
      return "application-" + application.key;
    }
    std::string operator()(const All&) const { return "all"; }
  };
  return std::visit(Identify{}, request);
}

std::vector<TranscriptRecord> TranscriptHistoryPresentationPolicy::visibleRecords(
    std::span<const TranscriptRecord> records, const std::optional<std::string>& key,
    lumaro::Date now) {
  return keptNewestFirst(records, [&](const TranscriptRecord& record) {
    return key ? record.applicationKey == *key : isInsideWindow(record.endedAt, now);
  });
}

std::vector<RecordingAssetManifest> TranscriptHistoryPresentationPolicy::visibleAssets(
    std::span<const RecordingAssetManifest> assets, const std::optional<std::string>& key,
    lumaro::Date now) {
  return keptNewestFirst(assets, [&](const RecordingAssetManifest& manifest) {
    return key ? applicationKeyOf(manifest) == *key : isInsideWindow(manifest.endedAt, now);
  });
}

std::vector<TranscriptDayGroup> TranscriptHistoryPresentationPolicy::dayGroups(
    std::span<const TranscriptRecord> records, std::span<const RecordingAssetManifest> assets,
    const std::optional<std::string>& key, lumaro::Date now) {
  // Every session with a transcript anywhere, before any filtering.
  std::set<lumaro::Uuid> transcribedSessions;
  for (const auto& record : records) {
    transcribedSessions.insert(record.sessionID);
  }
  std::map<std::string, std::vector<TranscriptHistoryEntry>, std::greater<>> byDay;
  for (auto& record : visibleRecords(records, key, now)) {
    std::string day = record.localDateKey;
    byDay[std::move(day)].push_back({std::move(record)});
  }
  for (auto& manifest : visibleAssets(assets, key, now)) {
    if (!transcribedSessions.contains(manifest.sessionID)) {
      std::string day = manifest.localDateKey;
      byDay[std::move(day)].push_back({std::move(manifest)});
    }
  }
  std::vector<TranscriptDayGroup> groups;
  groups.reserve(byDay.size());
  for (auto& [day, entries] : byDay) {
    std::ranges::sort(entries,
                      [](const TranscriptHistoryEntry& left, const TranscriptHistoryEntry& right) {
                        if (left.endedAt() != right.endedAt()) {
                          return left.endedAt() > right.endedAt();
                        }
                        return left.id().uuidString() < right.id().uuidString();
                      });
    groups.push_back({day, std::move(entries)});
  }
  return groups;
}

std::vector<TranscriptTimelineItem> TranscriptHistoryPresentationPolicy::timelineItems(
    std::span<const TranscriptDayGroup> groups, const std::set<std::string>& expandedDayKeys) {
  std::vector<TranscriptTimelineItem> items;
  for (const auto& group : groups) {
    items.push_back({TranscriptTimelineItem::DayHeader{group}});
    if (!expandedDayKeys.contains(group.id)) {
      continue;
    }
    for (std::size_t index = 0; index < group.entries.size(); ++index) {
      items.push_back(
          {TranscriptTimelineItem::Entry{group.entries[index], index + 1 == group.entries.size()}});
    }
  }
  return items;
}

std::map<lumaro::Uuid, RecordingAssetManifest>
TranscriptHistoryPresentationPolicy::recordingAssetsBySessionID(
    std::span<const RecordingAssetManifest> assets) {
  std::map<lumaro::Uuid, RecordingAssetManifest> bySession;
  for (const auto& manifest : assets) {
    bySession.emplace(manifest.sessionID, manifest);
  }
  return bySession;
}

std::vector<TranscriptApplicationSummary> TranscriptHistoryPresentationPolicy::applications(
    std::span<const TranscriptRecord> records, std::span<const RecordingAssetManifest> assets,
    const TranscriptApplicationNamer& namer, const TranscriptNameOrder& nameOrder) {
  std::set<std::string> keys;
  for (const auto& record : records) {
    keys.insert(record.applicationKey);
  }
  for (const auto& manifest : assets) {
    keys.insert(applicationKeyOf(manifest));
  }
  std::vector<TranscriptApplicationSummary> summaries;
  for (const auto& key : keys) {
    const TranscriptRecord* firstRecord = nullptr;
    const RecordingAssetManifest* firstAsset = nullptr;
    std::set<lumaro::Uuid> sessions;
    // The distant past when a list has nothing of the application.
    lumaro::Date latest{-63114076800.0};
    for (const auto& record : records) {
      if (record.applicationKey == key) {
        firstRecord = firstRecord ? firstRecord : &record;
        sessions.insert(record.sessionID);
        latest = std::max(latest, record.endedAt);
      }
    }
    for (const auto& manifest : assets) {
      if (applicationKeyOf(manifest) == key) {
        firstAsset = firstAsset ? firstAsset : &manifest;
        sessions.insert(manifest.sessionID);
        latest = std::max(latest, manifest.endedAt);
      }
    }
    std::optional<std::string> name =
        firstRecord ? nilIfBlank(firstRecord->applicationName) : std::nullopt;
    if (!name && firstAsset) {
      name = nilIfBlank(firstAsset->applicationName);
    }
    std::optional<std::string> bundleIdentifier =
        firstRecord ? std::optional(firstRecord->bundleIdentifier)
                    : (firstAsset ? firstAsset->bundleIdentifier : std::nullopt);
    summaries.push_back({.id = key,
                         .name = namer(name, bundleIdentifier),
                         .bundleIdentifier = bundleIdentifier.value_or(""),
                         .count = static_cast<int>(sessions.size()),
                         .latestEndedAt = latest});
  }
  std::ranges::stable_sort(summaries, [&](const TranscriptApplicationSummary& left,
                                          const TranscriptApplicationSummary& right) {
    if (left.latestEndedAt != right.latestEndedAt) {
      return left.latestEndedAt > right.latestEndedAt;
    }
    return nameOrder(left.name, right.name);
  });
  return summaries;
}

int TranscriptHistoryPresentationPolicy::visibleTotalEntryCount(
    std::span<const TranscriptRecord> records, std::span<const RecordingAssetManifest> assets,
    lumaro::Date now) {
  std::set<lumaro::Uuid> sessions;
  for (const auto& record : visibleRecords(records, std::nullopt, now)) {
    sessions.insert(record.sessionID);
  }
  for (const auto& manifest : visibleAssets(assets, std::nullopt, now)) {
    sessions.insert(manifest.sessionID);
  }
  return static_cast<int>(sessions.size());
}

int TranscriptHistoryPresentationPolicy::transcriptCount(const TranscriptDayGroup& group) {
  return static_cast<int>(std::ranges::count_if(
      group.entries, [](const TranscriptHistoryEntry& entry) { return entry.transcript(); }));
}

std::optional<std::string> nilIfBlank(const std::optional<std::string>& text) {
  if (!text || lumaro::platform::text::trimmingWhitespaceAndNewlines(*text).empty()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace kestrune
