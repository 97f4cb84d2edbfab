#pragma once

// What the settings screenshot mode writes into its isolated state so that the pages have
// something to show: the settings fixtures, a year of usage statistics, a transcript and
// recording history in the mode's own stores, the coordinator's screenshot states and a notice
// on the mapping page. Every input comes in as a value (the variables read once, now, the
// calendars, the random source), so nothing here reads the environment or the clock itself.
// Main queue only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Kestrune/voice_session/VoiceRecordingWriter.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class AudioFileSystem;
class Calendar;
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class BridgeAppModel;
class NoticeCenter;
class TextLookup;
struct SettingsSection;

namespace SettingsScreenshotRenderer {

// The variable "KESTRUNE_SETTINGS_SCREENSHOT_<name>"; none when it is not set.
std::optional<std::string> screenshotVariable(
    const lumaro::platform::EnvironmentVariables& variables, std::string_view name);

// The fixture variables of one run ("KESTRUNE_SETTINGS_SCREENSHOT_" and the name). A flag is on
// only when its value is exactly "1"; a value that names no known model, button, action, hold
// mode or voice key mode reads as absent.
struct FixtureVariables {
  std::optional<XiaomiRemoteModel> remoteModel;  // REMOTE_MODEL
  bool gestureTiming = false;                    // GESTURE_TIMING
  bool applicationsFixture = false;              // APPLICATIONS_FIXTURE
  bool missingRoutine = false;                   // MISSING_ROUTINE
  bool missingMacroOnOk = false;                 // MISSING_MACRO_ON_OK
  std::optional<std::string> appIcon;            // APP_ICON, unchecked
  bool remoteCards = false;                      // REMOTE_CARDS
  bool chromecast = false;                       // CHROMECAST
  bool openShortcutEditor = false;               // OPEN_SHORTCUT_EDITOR
  std::optional<VoiceKeyMode> voiceKeyMode;      // VOICE_KEY_MODE
  bool openHoldEditor = false;                   // OPEN_HOLD_EDITOR
  RemoteButton holdButton = RemoteButton::ok;    // HOLD_BUTTON
  std::optional<RemoteButtonHoldMode> holdMode;  // HOLD_MODE
  std::optional<ButtonAction> holdAction;        // HOLD_ACTION
  std::optional<ButtonAction> holdSingleAction;  // HOLD_SINGLE_ACTION
  bool mixedHistory = false;                     // MIXED_HISTORY
  bool olderHistory = false;                     // OLDER_HISTORY
  bool interactive = false;                      // INTERACTIVE
  std::optional<std::string> section;            // SECTION
  // The values the coordinator's screenshot hooks are given as they stand.
  std::optional<std::string> macMicrophone;         // MAC_MICROPHONE
  std::optional<std::string> voiceOutput;           // VOICE_OUTPUT
  std::optional<std::string> remoteRecovery;        // REMOTE_RECOVERY
  std::optional<std::string> cardScenario;          // CARD_SCENARIO
  std::optional<std::string> appleRemoteComponent;  // APPLE_REMOTE_COMPONENT

  static FixtureVariables read(const lumaro::platform::EnvironmentVariables& variables);
};

// The three remotes of the card fixture, keyed by their profiles: what the coordinator is told
// of them once it exists.
struct RemoteCardFixture {
  std::set<lumaro::Uuid> profileIDs;
  std::map<lumaro::Uuid, std::string> names;
  std::map<lumaro::Uuid, int> batteryLevels;
  std::map<lumaro::Uuid, RemotePowerState> powerStates;

  friend bool operator==(const RemoteCardFixture&, const RemoteCardFixture&) = default;
};

// The settings fixtures before the coordinator exists, in their order (remote model, gesture
// timing, applications, missing routine, missing combination on ok, icon, remote cards,
// Chromecast, shortcut editor, voice key mode); `random` gives the applications' identifiers.
// The card fixture when its flag is on.
std::optional<RemoteCardFixture> writeSettingsFixtures(AppSettings& settings,
                                                       const FixtureVariables& variables,
                                                       lumaro::platform::RandomSource& random);
// The hold fixtures of the hold button, written once the coordinator and the localisation store
// exist.
void writeHoldFixtures(AppSettings& settings, const FixtureVariables& variables);

// The statistics' calendar: Gregorian in "Asia/Shanghai", or in the time zone of `current`
// when that identifier is unknown.
lumaro::platform::Calendar statisticsCalendar(const lumaro::platform::Calendar& current);
// A year of usage through the settings' usage operations: 364 days of presses and periodic
// voice sessions back from the start of `now`'s day in `calendar`, then seven recent sessions.
void seedStatisticsForScreenshot(AppSettings& settings, lumaro::Date now,
                                 const lumaro::platform::Calendar& calendar);

// What the history fixtures work with; every one outlives the call.
struct HistoryServices {
  lumaro::Date now;
  // The current calendar: the days of the history and the records' day keys.
  const lumaro::platform::Calendar& calendar;
  lumaro::platform::RandomSource& random;
  // The recordings' audio files and the writers' queues.
  lumaro::platform::AudioFileSystem& audioFiles;
  const lumaro::WorkQueueFactory& writerQueues;
  // Runs while a writer finishes; its clock times the wait and the writers.
  lumaro::MainQueue& mainQueue;
};

// How long a recording's writer may take to finish, on the main queue's clock.
inline constexpr lumaro::Duration kRecordingFinishTimeout = lumaro::fromSeconds(3.0);

// The first failure of a history fixture: an append, a recording's begin or commit, a writer's
// creation, or a writer that did not finish in time (the recording store's invalidAsset).
using HistoryError = std::variant<TranscriptArchiveStore::Error, RecordingAssetStore::Error,
                                  VoiceRecordingWriter::Error>;

// Four days of "Notes" transcripts and recordings back from now (none but a recording two days
// ago) and, with `olderHistory`, one transcript eight days back. Whatever was written before a
// failure stays.
lumaro::Expected<void, HistoryError> seedMixedHistory(TranscriptArchiveStore& transcriptStore,
                                                      RecordingAssetStore& recordingStore,
                                                      const HistoryServices& services,
                                                      bool olderHistory);
// The history fixtures after the statistics: the mixed history when its flag is on, then the
// review transcript when the run is interactive on the transcripts page.
lumaro::Expected<void, HistoryError> writeHistoryFixtures(TranscriptArchiveStore& transcriptStore,
                                                          RecordingAssetStore& recordingStore,
                                                          const HistoryServices& services,
                                                          const FixtureVariables& variables);

// The coordinator fixtures, after configureSettingsScreenshotDefaults(), in their order; `cards`
// is what writeSettingsFixtures gave.
void writeCoordinatorFixtures(BridgeAppModel& model, const FixtureVariables& variables,
                              const std::optional<RemoteCardFixture>& cards);

// Shows the notice fixture named by `notice` ("profile-created", "button-action-failed") on the
// mapping page, its texts from `localization`, with an identifier from `random`; anything else
// shows nothing.
void showNoticeFixtureIfNeeded(const std::optional<std::string>& notice,
                               const SettingsSection& section, const TextLookup& localization,
                               NoticeCenter& notices, lumaro::platform::RandomSource& random);

}  // namespace SettingsScreenshotRenderer
}  // namespace kestrune
