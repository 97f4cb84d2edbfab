#include "Kestrune/settings_window/views/TranscriptHistoryRowsPresenter.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"

namespace kestrune {

namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

TranscriptRowButton playButton(const RecordingAssetManifest& asset,
                               const RecordingPlaybackState& playback) {
  const bool loaded = playback.loadedAssetID == asset.id;
  std::string_view tooltipKey = "statistics.transcripts.recording_play";
  if (loaded) {
    tooltipKey = playback.isPlaying ? "statistics.transcripts.recording_pause"
                                    : "statistics.transcripts.recording_resume";
  }
  const TranscriptRowButton button{
      .action = TranscriptRowAction::play,
      .symbol = loaded && playback.isPlaying ? "pause.fill" : "play.fill",
      .tooltipKey = tooltipKey};
  return button;
}

TranscriptRowButton stopButton(const RecordingAssetManifest& asset,
                               const RecordingPlaybackState& playback) {
  return {.action = TranscriptRowAction::stop,
          .symbol = "stop.fill",
          .tooltipKey = "statistics.transcripts.recording_stop",
          .enabled = playback.loadedAssetID == asset.id};
}

TranscriptRowButton exportButton() {
  return {.action = TranscriptRowAction::exportRecording,
          .symbol = "square.and.arrow.up",
          .tooltipKey = "statistics.transcripts.recording_export"};
}

TranscriptRowButton deleteButton(std::string_view tooltipKey) {
  return {.action = TranscriptRowAction::requestDeletion,
          .symbol = "trash",
          .tooltipKey = tooltipKey,
          .destructive = true};
}

}  // namespace

std::vector<TranscriptRowButton> transcriptRowButtons(const TranscriptRecord& record,
                                                      const RecordingAssetManifest* recording,
                                                      const RecordingPlaybackState& playback,
                                                      const std::optional<lumaro::Uuid>& copied) {
  std::vector<TranscriptRowButton> buttons{
      {.action = TranscriptRowAction::copy,
       .symbol = copied == record.id ? "checkmark" : "doc.on.doc",
       .tooltipKey = "statistics.transcripts.copy"}};
  if (recording) {
    buttons.push_back(playButton(*recording, playback));
    buttons.push_back(stopButton(*recording, playback));
    buttons.push_back(exportButton());
    buttons.push_back(deleteButton("statistics.transcripts.delete_entry"));
  } else {
    buttons.push_back(deleteButton("statistics.transcripts.delete_record"));
  }
  return buttons;
}

std::vector<TranscriptRowButton> recordingRowButtons(const RecordingAssetManifest& asset,
                                                     const RecordingPlaybackState& playback) {
  return {playButton(asset, playback), stopButton(asset, playback), exportButton(),
          deleteButton("statistics.transcripts.recording_delete")};
}

TranscriptDeletionRequest transcriptRowDeletionRequest(const TranscriptRecord& record,
                                                       const RecordingAssetManifest* recording) {
  if (recording) {
    return {TranscriptDeletionRequest::Entry{record, *recording}};
  }
  return {TranscriptDeletionRequest::Record{record}};
}

std::int64_t recordingDurationSeconds(std::int64_t durationMilliseconds) {
  return UsageStatisticsPresentation::wholeSeconds(static_cast<double>(durationMilliseconds) /
                                                   1000.0);
}

std::string recordingDurationText(std::int64_t durationMilliseconds,
                                  const LocalizationStore& texts) {
  return texts.formatted("statistics.transcripts.recording_duration",
                         {recordingDurationSeconds(durationMilliseconds)});
}

ColorSpec timelineMarkerColor(bool isRecording) {
  return ColorSpec::system(isRecording ? SystemColor::orange : SystemColor::accent);
}

std::optional<std::string> dayTitleTimeZone(const TranscriptDayGroup& group) {
  if (group.entries.empty()) {
    return std::nullopt;
  }
  const TranscriptHistoryEntry& first = group.entries.front();
  if (const auto* record = first.transcript()) {
    return record->timeZoneIdentifier;
  }
  return first.recording()->timeZoneIdentifier;
}

TranscriptDayHeaderPresentation dayHeaderPresentation(
    const TranscriptDayGroup& group, bool isExpanded, bool isFirstItem,
    const TranscriptHistorySectionModel& section) {
  return {.chevronSymbol = isExpanded ? "chevron.down" : "chevron.right",
          .title = section.dayTitle(group.id, dayTitleTimeZone(group)),
          .countText = section.localizedEntryCount(static_cast<std::int64_t>(group.entries.size())),
          .tint = ColorSpec::system(isExpanded ? SystemColor::accent : SystemColor::secondary),
          .topPadding = isFirstItem ? 0.0 : 12.0};
}

std::string_view playbackFailureKey(RecordingPlaybackFailure failure) {
  switch (failure) {
    case RecordingPlaybackFailure::missingAsset:
      return "statistics.transcripts.recording_playback_error.missing";
    case RecordingPlaybackFailure::invalidAsset:
      return "statistics.transcripts.recording_playback_error.invalid";
    case RecordingPlaybackFailure::playerUnavailable:
      return "statistics.transcripts.recording_playback_error.unavailable";
  }
  return "statistics.transcripts.recording_playback_error.unavailable";
}

}  // namespace kestrune
