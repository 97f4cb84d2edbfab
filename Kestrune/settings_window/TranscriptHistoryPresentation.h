#pragma once

// The transcript history's data side: the archive's transcripts and the stored recordings
// turned into the applications that have history, the day groups of the timeline (a recording
// of a session that has a transcript shows in the transcript's row, never on its own), the flat
// timeline of day headers and entries, and the identities of entries, items and deletion
// requests. Everything is worked out again from the lists on every call; nothing is kept. Pure
// functions; any thread.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"

namespace kestrune {

// The application key of a recording made with no application.
inline constexpr std::string_view kUnknownTranscriptApplicationKey = "__unknown__";
// How far back the history reaches while no application is chosen: seven days.
inline constexpr double kTranscriptHistoryWindowSeconds = 604800;

// A transcript or a recording, identified by its voice session.
struct TranscriptHistoryEntry {
  std::variant<TranscriptRecord, RecordingAssetManifest> item;

  // The session of the record or manifest carried, not their own id.
  const lumaro::Uuid& id() const;
  lumaro::Date endedAt() const;
  const std::string& dayKey() const;
  const TranscriptRecord* transcript() const { return std::get_if<TranscriptRecord>(&item); }
  const RecordingAssetManifest* recording() const {
    return std::get_if<RecordingAssetManifest>(&item);
  }

  friend bool operator==(const TranscriptHistoryEntry&, const TranscriptHistoryEntry&) = default;
};

// One day of the timeline, by its stored day key "yyyy-MM-dd", its entries newest first.
struct TranscriptDayGroup {
  std::string id;
  std::vector<TranscriptHistoryEntry> entries;

  friend bool operator==(const TranscriptDayGroup&, const TranscriptDayGroup&) = default;
};

// One row of the timeline: a day's header, or an entry with whether it ends its day.
struct TranscriptTimelineItem {
  struct DayHeader {
    TranscriptDayGroup group;
    friend bool operator==(const DayHeader&, const DayHeader&) = default;
  };
  struct Entry {
    TranscriptHistoryEntry entry;
    bool isLast = false;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::variant<DayHeader, Entry> item;

  // "day-<day key>" or "entry-<session in upper case>".
  std::string id() const;

  friend bool operator==(const TranscriptTimelineItem&, const TranscriptTimelineItem&) = default;
};

// One application with history: its key, the name shown, its bundle identifier (empty when none
// is known), its number of voice sessions and the end of its latest entry.
struct TranscriptApplicationSummary {
  std::string id;
  std::string name;
  std::string bundleIdentifier;
  int count = 0;
  lumaro::Date latestEndedAt;

  friend bool operator==(const TranscriptApplicationSummary&,
                         const TranscriptApplicationSummary&) = default;
};

// What the user asked to delete, waiting for confirmation.
struct TranscriptDeletionRequest {
  // A transcript without a recording.
  struct Record {
    TranscriptRecord record;
    friend bool operator==(const Record&, const Record&) = default;
  };
  // A transcript with the recording of its session.
  struct Entry {
    TranscriptRecord record;
    RecordingAssetManifest recording;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  // A recording without a transcript.
  struct Recording {
    RecordingAssetManifest recording;
    friend bool operator==(const Recording&, const Recording&) = default;
  };
  struct Application {
    std::string key;
    std::string name;
    friend bool operator==(const Application&, const Application&) = default;
  };
  struct All {
    friend bool operator==(const All&, const All&) = default;
  };
  std::variant<Record, Entry, Recording, Application, All> request;

  // "record-", "entry-" or "recording-" and the record's or manifest's own id (not the session),
  // "application-<key>", or "all".
  std::string id() const;

  friend bool operator==(const TranscriptDeletionRequest&,
                         const TranscriptDeletionRequest&) = default;
};

// Orders two display names as a file manager does; true when the first goes first.
using TranscriptNameOrder = std::function<bool(std::string_view, std::string_view)>;
// The name to show for an application's stored name and bundle identifier, either absent.
using TranscriptApplicationNamer = std::function<std::string(
    const std::optional<std::string>& name, const std::optional<std::string>& bundleIdentifier)>;

class TranscriptHistoryPresentationPolicy final {
 public:
  TranscriptHistoryPresentationPolicy() = delete;

  // With an application key, its records whatever their age; without one, those that ended no
  // earlier than seven days before now. Later end first; equal ends keep their order.
  static std::vector<TranscriptRecord> visibleRecords(std::span<const TranscriptRecord> records,
                                                      const std::optional<std::string>& key,
                                                      lumaro::Date now);
  // The same for recordings, one without a key counting as "__unknown__"'s.
  static std::vector<RecordingAssetManifest> visibleAssets(
      std::span<const RecordingAssetManifest> assets, const std::optional<std::string>& key,
      lumaro::Date now);
  // The visible transcripts and the visible recordings of sessions without any transcript,
  // grouped by stored day key, newest day first; in a day later end first, then the session's
  // text in ascending order.
  static std::vector<TranscriptDayGroup> dayGroups(std::span<const TranscriptRecord> records,
                                                   std::span<const RecordingAssetManifest> assets,
                                                   const std::optional<std::string>& key,
                                                   lumaro::Date now);
  // Each day's header, followed by its entries when the day is expanded.
  static std::vector<TranscriptTimelineItem> timelineItems(
      std::span<const TranscriptDayGroup> groups, const std::set<std::string>& expandedDayKeys);

  // ---- The section's derived lists ----

  // Each session's first recording in the list's order.
  static std::map<lumaro::Uuid, RecordingAssetManifest> recordingAssetsBySessionID(
      std::span<const RecordingAssetManifest> assets);
  // Every application with history, whatever its age: latest end first, then by name in
  // `nameOrder`, stable.
  static std::vector<TranscriptApplicationSummary> applications(
      std::span<const TranscriptRecord> records, std::span<const RecordingAssetManifest> assets,
      const TranscriptApplicationNamer& namer, const TranscriptNameOrder& nameOrder);
  // The number of sessions of all applications inside the seven days before now.
  static int visibleTotalEntryCount(std::span<const TranscriptRecord> records,
                                    std::span<const RecordingAssetManifest> assets,
                                    lumaro::Date now);
  // How many of the day's entries are transcripts.
  static int transcriptCount(const TranscriptDayGroup& group);
};

// The text itself unless it is empty after trimming white space and line breaks at both ends.
std::optional<std::string> nilIfBlank(const std::optional<std::string>& text);

}  // namespace kestrune
