#pragma once

// The state of the transcripts page's history section and the rules that keep it consistent
// with the coordinator's lists: the chosen application (none is all of them), the expanded
// days, the deletion waiting for confirmation, and the one diagnostic line written when
// transcripts are loaded but none is on screen. It follows the coordinator's lists, the
// history switch and its own state, and after each change runs, on a later turn of the main
// queue, the steps of every observed value that changed, in a fixed order. What it shows is
// worked out from the lists on every read. The page makes one while it is shown; the services
// outlive it. Main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"
#include "Kestrune/settings_window/TranscriptHistoryShared.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Pasteboard;
}  // namespace lumaro::platform

namespace kestrune {

class VoiceAudioSettingsStore;
class LocalizationStore;
class SettingsTranscriptsCoordinator;

class TranscriptHistorySectionModel final {
 public:
  struct Services {
    SettingsTranscriptsCoordinator& coordinator;
    // Read for whether transcripts are kept.
    const VoiceAudioSettingsStore& voiceAudio;
    const LocalizationStore& texts;
    lumaro::MainQueue& mainQueue;
    // Gives now.
    const lumaro::Clock& clock;
    TranscriptHistoryShared shared;
    // Takes a transcript's copied text.
    lumaro::platform::Pasteboard& pasteboard;
  };

  explicit TranscriptHistorySectionModel(Services services);
  ~TranscriptHistorySectionModel();
  TranscriptHistorySectionModel(const TranscriptHistorySectionModel&) = delete;
  TranscriptHistorySectionModel& operator=(const TranscriptHistorySectionModel&) = delete;

  // Raised after any of the state below, the lists or the history switch changed.
  lumaro::Signal<>& changed() { return changed_; }

  // ---- State ----

  // The application the user chose; none means all applications.
  lumaro::Published<std::optional<std::string>> selectedApplicationKey;
  // The switcher shows every application rather than a strip.
  lumaro::Published<bool> isApplicationSwitcherExpanded{false};
  // The days whose entries are shown.
  lumaro::Published<std::set<std::string>> expandedDayKeys;
  // The record whose text was just copied.
  lumaro::Published<std::optional<lumaro::Uuid>> copiedRecordID;
  // The deletion waiting for confirmation; its alert shows while it is set.
  lumaro::Published<std::optional<TranscriptDeletionRequest>> deletionRequest;

  // ---- Derived, worked out on every read ----

  // The texts in the chosen language.
  const LocalizationStore& texts() const { return services_.texts; }

  // Whether the archive or the recordings hold anything.
  bool hasHistory() const;
  // The recording loaded in the player (playing or paused), whether it sounds, and why the
  // last playback failed.
  std::optional<lumaro::Uuid> loadedRecordingID() const;
  bool isRecordingPlaying() const;
  std::optional<RecordingPlaybackFailure> playbackFailure() const;
  bool isHistoryEnabled() const;
  std::map<lumaro::Uuid, RecordingAssetManifest> recordingAssetsBySessionID() const;
  std::vector<TranscriptApplicationSummary> applications() const;
  // The stored name when not blank; else the installed bundle's display name, then its name,
  // each when not blank; else the unknown application's text. Never the identifier.
  std::string applicationDisplayName(const std::optional<std::string>& name,
                                     const std::optional<std::string>& bundleIdentifier) const;
  // The chosen key while it still names an application with history.
  std::optional<std::string> activeApplicationKey() const;
  std::optional<TranscriptApplicationSummary> selectedApplication() const;
  std::vector<TranscriptDayGroup> dayGroups() const;
  std::vector<TranscriptTimelineItem> timelineItems() const;
  int visibleTotalEntryCount() const;
  // The newest day, expanded by the rules; empty without days.
  std::set<std::string> newestExpandableDayKeys() const;
  // The number alone in the chosen language, its digits grouped as the language does.
  std::string countText(std::int64_t count) const;
  // The count in the chosen language, its digits grouped as the language does.
  std::string localizedEntryCount(std::int64_t count) const;
  // The day's long date in the chosen language, read and written in the zone its records were
  // made in, so that a day key is always that calendar date; the key itself without a zone,
  // with one the time-zone data do not know, or when it is not a real date "yyyy-MM-dd".
  std::string dayTitle(const std::string& dayKey,
                       const std::optional<std::string>& timeZoneIdentifier) const;
  // The time of day an entry ended, in the zone it was made in and the chosen language.
  std::string timeText(lumaro::Date endedAt, const std::string& timeZoneIdentifier) const;

  // ---- Actions ----

  // Expands the day, or collapses it when expanded.
  void toggleDay(const std::string& dayKey);
  // Puts the transcript's text on the pasteboard as plain text. When the pasteboard takes it,
  // the record is marked as copied for 1.5 s; a refusal changes nothing.
  void copyTranscript(const TranscriptRecord& record);
  // Starts the recording, or pauses or resumes it when it is the loaded one: the coordinator
  // decides.
  void playRecording(const RecordingAssetManifest& manifest);
  // Stops the loaded recording, as the user asked.
  void stopRecordingPlayback();
  void exportRecording(const RecordingAssetManifest& manifest);
  // Dismisses the playback failure.
  void closePlaybackFailure();
  // Carries out a confirmed deletion through the coordinator, each side of it without waiting
  // for the other; the section's own state is left to the rules that follow the lists.
  void performDeletion(const TranscriptDeletionRequest& request);

  // ---- Reactions ----

  // The section came on screen: both lists are reloaded, then the rules run on what is loaded.
  void appeared();
  // A chosen application that has no history any more is forgotten.
  void normalizeSelection();
  // Days no longer shown are dropped; with none left the newest day is expanded.
  void normalizeExpandedDays();
  // Writes the display failure once per distinct situation while transcripts are loaded and
  // none is shown.
  void logDisplayDiagnostics();

 private:
  // What the reactions watch, as the last pass saw it.
  struct Observed {
    std::vector<std::string> applicationIDs;
    std::optional<std::string> activeApplicationKey;
    std::size_t recordCount = 0;
    std::vector<std::string> dayGroupIDs;
    std::set<std::string> expandedDayKeys;
  };
  Observed observe() const;
  // Runs the reactions on a later turn, once for any number of changes before it.
  void scheduleReactions();
  void react();
  lumaro::Date now() const;

  Services services_;
  lumaro::Signal<> changed_;
  Observed observed_;
  bool reactionsScheduled_ = false;
  std::optional<std::string> lastDisplayDiagnosticSignature_;
  std::vector<lumaro::Subscription> subscriptions_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
