#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsTranscriptsCoordinator.h"
#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/pasteboard/Pasteboard.h"
#include "Platform/text/LocaleFormats.h"
#include "Platform/text/NumericCollator.h"

namespace kestrune {

namespace {

using Policy = TranscriptHistoryPresentationPolicy;

// How long a copied transcript keeps its check mark.
constexpr lumaro::Duration kCopyFeedback = std::chrono::milliseconds(1500);

template <class Item, class Id>
std::vector<std::string> idsOf(const std::vector<Item>& items, Id id) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const auto& item : items) {
    ids.push_back(id(item));
  }
  return ids;
}

}  // namespace

TranscriptHistorySectionModel::TranscriptHistorySectionModel(Services services)
    : services_(services) {
  observed_ = observe();
  const auto follow = [this](const auto& published) {
    subscriptions_.push_back(published.onDidChange([this](const auto&) {
      changed_.emit();
      scheduleReactions();
    }));
  };
  follow(services_.coordinator.transcriptRecords());
  follow(services_.coordinator.recordingAssets());
  follow(services_.coordinator.recordingPlaybackAssetID());
  follow(services_.coordinator.isRecordingPlaybackPlaying());
  follow(services_.coordinator.recordingPlaybackError());
  follow(services_.voiceAudio.localTranscriptHistoryEnabled);
  follow(selectedApplicationKey);
  follow(isApplicationSwitcherExpanded);
  follow(expandedDayKeys);
  follow(copiedRecordID);
  follow(deletionRequest);
}

TranscriptHistorySectionModel::~TranscriptHistorySectionModel() {
  scope_.end();
  subscriptions_.clear();
}

lumaro::Date TranscriptHistorySectionModel::now() const {
  return services_.clock.now();
}

bool TranscriptHistorySectionModel::hasHistory() const {
  return !services_.coordinator.transcriptRecords().get().empty() ||
         !services_.coordinator.recordingAssets().get().empty();
}

std::optional<lumaro::Uuid> TranscriptHistorySectionModel::loadedRecordingID() const {
  return services_.coordinator.recordingPlaybackAssetID().get();
}

bool TranscriptHistorySectionModel::isRecordingPlaying() const {
  return services_.coordinator.isRecordingPlaybackPlaying().get();
}

std::optional<RecordingPlaybackFailure> TranscriptHistorySectionModel::playbackFailure() const {
  return services_.coordinator.recordingPlaybackError().get();
}

bool TranscriptHistorySectionModel::isHistoryEnabled() const {
  return services_.voiceAudio.localTranscriptHistoryEnabled.get();
}

std::map<lumaro::Uuid, RecordingAssetManifest>
TranscriptHistorySectionModel::recordingAssetsBySessionID() const {
  return Policy::recordingAssetsBySessionID(services_.coordinator.recordingAssets().get());
}

std::vector<TranscriptApplicationSummary> TranscriptHistorySectionModel::applications() const {
  return Policy::applications(
      services_.coordinator.transcriptRecords().get(),
      services_.coordinator.recordingAssets().get(),
      [this](const auto& name, const auto& bundleIdentifier) {
        return applicationDisplayName(name, bundleIdentifier);
      },
      [this](std::string_view left, std::string_view right) {
        return services_.shared.nameCollator(left, right);
      });
}

std::string TranscriptHistorySectionModel::applicationDisplayName(
    const std::optional<std::string>& name,
    const std::optional<std::string>& bundleIdentifier) const {
  if (auto stored = nilIfBlank(name)) {
    return *stored;
  }
  if (const auto identifier = nilIfBlank(bundleIdentifier)) {
    if (const auto bundle = services_.shared.applications.bundleInformation(*identifier)) {
      if (auto displayName = nilIfBlank(bundle->displayName)) {
        return *displayName;
      }
      if (auto bundleName = nilIfBlank(bundle->name)) {
        return *bundleName;
      }
    }
  }
  return services_.texts.text("statistics.transcripts.unknown_application");
}

std::optional<std::string> TranscriptHistorySectionModel::activeApplicationKey() const {
  const auto& selected = selectedApplicationKey.get();
  if (!selected) {
    return std::nullopt;
  }
  const auto& records = services_.coordinator.transcriptRecords().get();
  const auto& assets = services_.coordinator.recordingAssets().get();
  // An application has history exactly when one of the lists names its key; no names needed.
  const bool known =
      std::ranges::any_of(
          records,
          [&](const TranscriptRecord& record) { return record.applicationKey == *selected; }) ||
      std::ranges::any_of(assets, [&](const RecordingAssetManifest& manifest) {
        return manifest.applicationKey.value_or(std::string(kUnknownTranscriptApplicationKey)) ==
               *selected;
      });
  return known ? selected : std::nullopt;
}

std::optional<TranscriptApplicationSummary> TranscriptHistorySectionModel::selectedApplication()
    const {
  const auto key = activeApplicationKey();
  if (!key) {
    return std::nullopt;
  }
  for (auto& summary : applications()) {
    if (summary.id == *key) {
      return std::move(summary);
    }
  }
  return std::nullopt;
}

std::vector<TranscriptDayGroup> TranscriptHistorySectionModel::dayGroups() const {
  return Policy::dayGroups(services_.coordinator.transcriptRecords().get(),
                           services_.coordinator.recordingAssets().get(), activeApplicationKey(),
                           now());
}

std::vector<TranscriptTimelineItem> TranscriptHistorySectionModel::timelineItems() const {
  return Policy::timelineItems(dayGroups(), expandedDayKeys.get());
}

int TranscriptHistorySectionModel::visibleTotalEntryCount() const {
  return Policy::visibleTotalEntryCount(services_.coordinator.transcriptRecords().get(),
                                        services_.coordinator.recordingAssets().get(), now());
}

std::set<std::string> TranscriptHistorySectionModel::newestExpandableDayKeys() const {
  const auto groups = dayGroups();
  return groups.empty() ? std::set<std::string>{} : std::set<std::string>{groups.front().id};
}

std::string TranscriptHistorySectionModel::countText(std::int64_t count) const {
  return services_.shared.formats.count(count, services_.texts.locale());
}

std::string TranscriptHistorySectionModel::localizedEntryCount(std::int64_t count) const {
  return services_.texts.formatted(
      count == 1 ? "statistics.transcripts.entry_count_one" : "statistics.transcripts.entry_count",
      {countText(count)});
}

std::string TranscriptHistorySectionModel::dayTitle(
    const std::string& dayKey, const std::optional<std::string>& timeZoneIdentifier) const {
  if (!timeZoneIdentifier) {
    return dayKey;
  }
  const auto start = services_.shared.formats.dayStart(dayKey, *timeZoneIdentifier);
  if (!start) {
    return dayKey;
  }
  return services_.shared.formats.longDateText(*start, *timeZoneIdentifier,
                                               services_.texts.locale());
}

std::string TranscriptHistorySectionModel::timeText(lumaro::Date endedAt,
                                                    const std::string& timeZoneIdentifier) const {
  return services_.shared.formats.timeText(endedAt, timeZoneIdentifier, services_.texts.locale());
}

void TranscriptHistorySectionModel::toggleDay(const std::string& dayKey) {
  std::set<std::string> keys = expandedDayKeys.get();
  if (!keys.erase(dayKey)) {
    keys.insert(dayKey);
  }
  expandedDayKeys = std::move(keys);
}

void TranscriptHistorySectionModel::copyTranscript(const TranscriptRecord& record) {
  services_.pasteboard.clear();
  if (!services_.pasteboard.putPlainText(record.originalTranscript)) {
    return;
  }
  copiedRecordID = record.id;
  // Every copy posts its own clearing and none is cancelled: copying the same row twice keeps
  // the first clearing, which takes the mark away 1.5 s after the first copy, and a clearing
  // that finds another record marked leaves that one alone.
  scope_.postAfter(kCopyFeedback, [this, id = record.id] {
    if (copiedRecordID.get() == id) {
      copiedRecordID = std::nullopt;
    }
  });
}

void TranscriptHistorySectionModel::playRecording(const RecordingAssetManifest& manifest) {
  services_.coordinator.playRecording(manifest);
}

void TranscriptHistorySectionModel::stopRecordingPlayback() {
  services_.coordinator.stopRecordingPlayback("user");
}

void TranscriptHistorySectionModel::exportRecording(const RecordingAssetManifest& manifest) {
  services_.coordinator.exportRecording(manifest);
}

void TranscriptHistorySectionModel::closePlaybackFailure() {
  services_.coordinator.clearRecordingPlaybackError();
}

void TranscriptHistorySectionModel::performDeletion(const TranscriptDeletionRequest& request) {
  using Request = TranscriptDeletionRequest;
  SettingsTranscriptsCoordinator& coordinator = services_.coordinator;
  // Each call returns at once; the two lists reload on their own.
  std::visit(
      [&](const auto& asked) {
        using Kind = std::decay_t<decltype(asked)>;
        if constexpr (std::is_same_v<Kind, Request::Record>) {
          coordinator.deleteTranscriptRecord(asked.record);
        } else if constexpr (std::is_same_v<Kind, Request::Entry>) {
          coordinator.deleteTranscriptRecord(asked.record);
          coordinator.deleteRecording(asked.recording);
        } else if constexpr (std::is_same_v<Kind, Request::Recording>) {
          coordinator.deleteRecording(asked.recording);
        } else if constexpr (std::is_same_v<Kind, Request::Application>) {
          coordinator.deleteTranscriptApplication(asked.key);
          coordinator.deleteRecordingApplication(asked.key);
        } else {
          coordinator.deleteAllTranscripts();
          coordinator.deleteAllRecordings();
        }
      },
      request.request);
}

void TranscriptHistorySectionModel::appeared() {
  services_.coordinator.refreshTranscriptRecords();
  services_.coordinator.refreshRecordingAssets();
  normalizeSelection();
  normalizeExpandedDays();
  logDisplayDiagnostics();
}

void TranscriptHistorySectionModel::normalizeSelection() {
  if (selectedApplicationKey.get() && !activeApplicationKey()) {
    selectedApplicationKey = std::nullopt;
  }
}

void TranscriptHistorySectionModel::normalizeExpandedDays() {
  const auto groups = dayGroups();
  std::set<std::string> kept;
  for (const auto& group : groups) {
    if (expandedDayKeys.get().contains(group.id)) {
      kept.insert(group.id);
    }
  }
  if (kept.empty() && !groups.empty()) {
    kept.insert(groups.front().id);
  }
  if (kept != expandedDayKeys.get()) {
    expandedDayKeys = std::move(kept);
  }
}

void TranscriptHistorySectionModel::logDisplayDiagnostics() {
  const auto& records = services_.coordinator.transcriptRecords().get();
  const std::size_t loaded = records.size();
  if (loaded == 0) {
    lastDisplayDiagnosticSignature_.reset();
    return;
  }
  int eligible = 0;
  int displayed = 0;
  for (const auto& group : dayGroups()) {
    const int transcripts = Policy::transcriptCount(group);
    eligible += transcripts;
    displayed += expandedDayKeys.get().contains(group.id) ? transcripts : 0;
  }
  if (displayed != 0) {
    lastDisplayDiagnosticSignature_.reset();
    return;
  }
  const auto active = activeApplicationKey();
  std::string_view reason;
  if (eligible >= 1) {
    reason = "date_groups_collapsed";
  } else if (active && std::ranges::any_of(records, [&](const TranscriptRecord& record) {
               return record.applicationKey == *active;
             })) {
    reason = "grouping_empty";
  } else if (active) {
    reason = "application_filter_no_match";
  } else if (std::ranges::any_of(
                 records,
                 [windowStart = now().addingSeconds(-kTranscriptHistoryWindowSeconds)](
                     const TranscriptRecord& record) { return record.endedAt >= windowStart; })) {
    reason = "no_visible_records";
  } else {
    reason = "outside_recent_window";
  }
  const std::string key = active.value_or("all");
  std::string signature = std::string(reason) + "|" + key + "|" + std::to_string(loaded) + "|" +
                          std::to_string(eligible) + "|0";
  if (signature == lastDisplayDiagnosticSignature_) {
    return;
  }
  lastDisplayDiagnosticSignature_ = std::move(signature);
  // A recording's key comes from its manifest, which a hand edit may have changed: a key that
  // is no archive key is logged as its token, so that it cannot forge fields of the line.
  const std::string loggedKey =
      TranscriptArchiveStore::isSafePathComponent(key) ? key : logtext::stableToken(key);
  lumaro::writeLog("TRANSCRIPT HISTORY display_failed reason=" + std::string(reason) +
                   " application_key=" + loggedKey + " loaded_count=" + std::to_string(loaded) +
                   " eligible_count=" + std::to_string(eligible) + " displayed_count=0");
}

TranscriptHistorySectionModel::Observed TranscriptHistorySectionModel::observe() const {
  return Observed{
      .applicationIDs = idsOf(
          applications(), [](const TranscriptApplicationSummary& summary) { return summary.id; }),
      .activeApplicationKey = activeApplicationKey(),
      .recordCount = services_.coordinator.transcriptRecords().get().size(),
      .dayGroupIDs = idsOf(dayGroups(), [](const TranscriptDayGroup& group) { return group.id; }),
      .expandedDayKeys = expandedDayKeys.get(),
  };
}

void TranscriptHistorySectionModel::scheduleReactions() {
  if (reactionsScheduled_) {
    return;
  }
  reactionsScheduled_ = true;
  scope_.post([this] {
    reactionsScheduled_ = false;
    react();
  });
}

void TranscriptHistorySectionModel::react() {
  const Observed previous = std::exchange(observed_, observe());
  // Each row's steps when its value changed since the last pass, in this order; what the steps
  // change is seen by the next pass.
  if (observed_.applicationIDs != previous.applicationIDs) {
    normalizeSelection();
    logDisplayDiagnostics();
  }
  if (observed_.activeApplicationKey != previous.activeApplicationKey) {
    expandedDayKeys = newestExpandableDayKeys();
    logDisplayDiagnostics();
  }
  if (observed_.recordCount != previous.recordCount) {
    normalizeExpandedDays();
    logDisplayDiagnostics();
  }
  if (observed_.dayGroupIDs != previous.dayGroupIDs) {
    normalizeExpandedDays();
    logDisplayDiagnostics();
  }
  if (observed_.expandedDayKeys != previous.expandedDayKeys) {
    logDisplayDiagnostics();
  }
}

}  // namespace kestrune
