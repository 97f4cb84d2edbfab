#pragma once

// What the transcript history's timeline shows, decided without Qt: each row's action buttons
// (their images, tooltips and enabled states, following the recording in the player and the
// record just copied), a recording's whole seconds, the timeline marker's colour, a day
// header's look, the playback failure's message and the deletion a row's delete button asks
// for. Pure functions over the values the rows read; main queue, like the text store some
// read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "ViewKit/Color.h"

namespace kestrune {

class LocalizationStore;
class TranscriptHistorySectionModel;
enum class RecordingPlaybackFailure;
struct RecordingAssetManifest;
struct TranscriptDayGroup;
struct TranscriptDeletionRequest;
struct TranscriptRecord;

// What a row's button does when pressed.
enum class TranscriptRowAction { copy, play, stop, exportRecording, requestDeletion };

struct TranscriptRowButton {
  TranscriptRowAction action = TranscriptRowAction::copy;
  std::string_view symbol;
  // The tooltip's key; the stop button is also labelled with its text.
  std::string_view tooltipKey;
  bool enabled = true;
  // The delete button's red.
  bool destructive = false;

  friend bool operator==(const TranscriptRowButton&, const TranscriptRowButton&) = default;
};

// The recording loaded in the player (playing or paused) and whether it sounds.
struct RecordingPlaybackState {
  std::optional<lumaro::Uuid> loadedAssetID;
  bool isPlaying = false;
};

// A transcript row's buttons: copy (a check mark while the record is the copied one); with its
// session's recording, play, stop and export of it; then delete, of both when it has one.
std::vector<TranscriptRowButton> transcriptRowButtons(const TranscriptRecord& record,
                                                      const RecordingAssetManifest* recording,
                                                      const RecordingPlaybackState& playback,
                                                      const std::optional<lumaro::Uuid>& copied);
// A recording row's buttons: play, stop, export, delete.
std::vector<TranscriptRowButton> recordingRowButtons(const RecordingAssetManifest& asset,
                                                     const RecordingPlaybackState& playback);

// The deletion a transcript row's delete button asks for: the record alone, or with the
// recording of its session.
TranscriptDeletionRequest transcriptRowDeletionRequest(const TranscriptRecord& record,
                                                       const RecordingAssetManifest* recording);

// The recording's length in whole seconds, halves away from zero, 0 for none or less.
std::int64_t recordingDurationSeconds(std::int64_t durationMilliseconds);
// "statistics.transcripts.recording_duration" with those seconds.
std::string recordingDurationText(std::int64_t durationMilliseconds,
                                  const LocalizationStore& texts);

// The marker's dot and line: orange for a recording, the accent for a transcript.
lumaro::viewkit::ColorSpec timelineMarkerColor(bool isRecording);

struct TranscriptDayHeaderPresentation {
  std::string_view chevronSymbol;
  std::string title;
  // The number of entries, also the header's accessibility value.
  std::string countText;
  // The chevron's, title's and count's colour: the accent while expanded, else secondary. The
  // separator stays tertiary.
  lumaro::viewkit::ColorSpec tint;
  // Space above the header: none for the timeline's first item.
  double topPadding = 0;
};

// The day's title is read in the zone of its first entry; a day without entries has none.
std::optional<std::string> dayTitleTimeZone(const TranscriptDayGroup& group);
TranscriptDayHeaderPresentation dayHeaderPresentation(const TranscriptDayGroup& group,
                                                      bool isExpanded, bool isFirstItem,
                                                      const TranscriptHistorySectionModel& section);

// The key of the banner's message for each playback failure.
std::string_view playbackFailureKey(RecordingPlaybackFailure failure);

}  // namespace kestrune
