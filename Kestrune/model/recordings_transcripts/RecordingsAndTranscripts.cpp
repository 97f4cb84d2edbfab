// The recordings and transcripts: the capture and recording coordinators made on first use, the
// archiving of a captured transcript, the reloads of the two published lists, the two switches
// that decide whether the capture keeps running, and the settings window's playback (pausing and
// resuming on repeated requests, a failed one reported with an integrity check of its file),
// export and deletions of recordings and transcripts. Main queue only; the store work runs on the
// role's own queues.

#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/RecordingPlaybackOperationError.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscriptsPort.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/DesktopAccessibility.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/audio_file/AudioPlayer.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/TextServices.h"
#include "Platform/trash/Trash.h"

namespace kestrune {
namespace {

constexpr TranscriptCaptureCoordinator::Timing kTranscriptCaptureTiming{
    .initialSnapshotTimeout = 1.25,
    .pollInterval = 0.125,
    .stableDuration = 0.9,
    .totalTimeout = 8.0,
};

// Loads every stored record off the main queue and hands them to `publish`; a failed load is
// logged under the store's log prefix and leaves the published list as it is.
template <class Store, class Record>
void reloadAndPublish(Store& store, std::string_view logPrefix,
                      const std::function<void(std::vector<Record>)>& publish) {
  auto loaded = store.loadAll();
  if (!loaded) {
    lumaro::writeLog(std::string(logPrefix) + " load_failed reason=load_all " +
                     logtext::errorFields(logError(loaded.error()), "error"));
    return;
  }
  publish(std::move(*loaded));
}

// Where a fresh start failed, and why.
struct PlaybackStartFailure {
  std::string stage;
  std::variant<RecordingAssetStore::Error, lumaro::platform::AudioFileError,
               RecordingPlaybackOperationError>
      error;
};

RecordingPlaybackFailure classifyPlaybackFailure(const PlaybackStartFailure& failure) {
  if (std::holds_alternative<RecordingPlaybackOperationError>(failure.error)) {
    return RecordingPlaybackFailure::playerUnavailable;
  }
  if (const auto* store = std::get_if<RecordingAssetStore::Error>(&failure.error)) {
    if (const auto* own = std::get_if<RecordingAssetStoreError>(store);
        own != nullptr && *own == RecordingAssetStoreError::missingAsset) {
      return RecordingPlaybackFailure::missingAsset;
    }
  }
  return RecordingPlaybackFailure::invalidAsset;
}

std::string_view playbackFailureReason(RecordingPlaybackFailure failure) {
  switch (failure) {
    case RecordingPlaybackFailure::missingAsset:
      return "missing_asset";
    case RecordingPlaybackFailure::invalidAsset:
      return "invalid_asset";
    case RecordingPlaybackFailure::playerUnavailable:
      return "player_unavailable";
  }
  return "invalid_asset";
}

lumaro::SystemError playbackFailureError(const PlaybackStartFailure& failure) {
  return std::visit(
      [](const auto& error) -> lumaro::SystemError {
        using T = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<T, RecordingAssetStore::Error>) {
          return logError(error);
        } else if constexpr (std::is_same_v<T, lumaro::platform::AudioFileError>) {
          return error.detail;
        } else {
          return {"Kestrune.RecordingPlaybackOperationError", static_cast<long long>(error)};
        }
      },
      failure.error);
}

std::string recordFields(const RecordingAssetManifest& manifest) {
  return "record_id=" + manifest.id.uuidString() + " session_id=" + manifest.sessionID.uuidString();
}

}  // namespace

RecordingsAndTranscripts::RecordingsAndTranscripts(Services services, Writes writes,
                                                   RecordingsAndTranscriptsPort& port)
    : voiceAudio_(services.voiceAudio),
      mainQueue_(services.mainQueue),
      platform_(services.platform),
      transcriptArchive_(services.transcriptArchive),
      recordingAssets_(services.recordingAssets),
      localization_(services.localization),
      random_(services.random),
      processId_(services.processId),
      makeWorkQueue_(std::move(services.makeWorkQueue)),
      writes_(writes),
      port_(port),
      archiveQueue_(std::move(services.archiveQueue)),
      playbackDiagnosticQueue_(std::move(services.playbackDiagnosticQueue)),
      reloadQueue_(std::move(services.reloadQueue)),
      scope_(services.mainQueue) {}

RecordingsAndTranscripts::~RecordingsAndTranscripts() {
  jobs_.end();
  scope_.end();
}

template <class Record>
std::function<void(std::vector<Record>)> RecordingsAndTranscripts::publishing(
    lumaro::Published<std::vector<Record>>& published) {
  // Only a list that differs from the one published is published.
  return scope_.hop<std::vector<Record>>([&published](std::vector<Record> loaded) {
    if (published.get() != loaded) {
      published = std::move(loaded);
    }
  });
}

void RecordingsAndTranscripts::stop() {
  transcriptCapture().cancel("external");
  recording().cancel("app_stop");
  stopPlayback("user");
}

void RecordingsAndTranscripts::stopPlayback(std::string_view reason) {
  const bool wasActive = player_ != nullptr || writes_.recordingPlaybackAssetID.get().has_value();
  if (player_) {
    player_->stop();
    player_.reset();
  }
  writes_.recordingPlaybackAssetID = std::nullopt;
  writes_.isRecordingPlaybackPlaying = false;
  if (wasActive) {
    lumaro::writeLog("RECORDING ASSET playback_stopped reason=" + std::string(reason));
  }
}

void RecordingsAndTranscripts::updateTranscriptArchive(ArchiveJob job) {
  // The job touches only what outlives the coordinator: the archive and the main queue; the
  // records are reached on the main queue while the coordinator lives.
  jobs_.post(*archiveQueue_,
             [&store = transcriptArchive_,
              publish = scope_.hop<std::vector<TranscriptRecord>>(
                  [&records = writes_.transcriptRecords](std::vector<TranscriptRecord> loaded) {
                    records = std::move(loaded);
                  }),
              job = std::move(job)] {
               if (job(store)) {
                 lumaro::writeLog("TRANSCRIPT ARCHIVE update_failed");
                 return;
               }
               auto loaded = store.loadAll();
               if (!loaded) {
                 lumaro::writeLog("TRANSCRIPT ARCHIVE update_failed");
                 return;
               }
               publish(std::move(*loaded));
             });
}

TranscriptCaptureCoordinator& RecordingsAndTranscripts::transcriptCapture() {
  if (!transcriptCapture_) {
    const DesktopAccessibility desktop{
        .accessibility = platform_.accessibility,
        .workspace = platform_.workspace,
        .ownProcessIdentifier = processId_,
    };
    transcriptCapture_ = std::make_unique<TranscriptCaptureCoordinator>(
        kTranscriptCaptureTiming,
        [this] { return voiceAudio_.localTranscriptHistoryEnabled.get(); }, mainQueue_,
        mainQueue_.clock(), [desktop] { return TranscriptCaptureSnapshot::system(desktop); },
        [this](CapturedTranscript transcript) { archiveCapturedTranscript(transcript); });
  }
  return *transcriptCapture_;
}

RecordingAssetCoordinator& RecordingsAndTranscripts::recording() {
  if (!recording_) {
    recording_ = std::make_unique<RecordingAssetCoordinator>(
        RecordingAssetCoordinator::Services{
            .store = recordingAssets_,
            .audioFiles = platform_.audioFiles,
            .clock = mainQueue_.clock(),
            .writerQueues = makeWorkQueue_,
            .currentCalendar = {},
        },
        [this] { return voiceAudio_.localOriginalAudioRecordingEnabled.get(); },
        // A writer's queue commits; the reload starts from the main queue.
        [refresh = scope_.hop<>([this] { refreshRecordingAssets(); })](
            const RecordingAssetManifest&) { refresh(); });
  }
  return *recording_;
}

void RecordingsAndTranscripts::refreshTranscriptRecords() {
  // The job touches only what outlives the coordinator: the archive and the main queue.
  jobs_.post(*archiveQueue_,
             [&store = transcriptArchive_, publish = publishing(writes_.transcriptRecords)] {
               reloadAndPublish(store, "TRANSCRIPT ARCHIVE", publish);
             });
}

void RecordingsAndTranscripts::refreshRecordingAssets() {
  jobs_.post(*reloadQueue_,
             [&store = recordingAssets_, publish = publishing(writes_.recordingAssets)] {
               reloadAndPublish(store, "RECORDING ASSET", publish);
             });
}

void RecordingsAndTranscripts::archiveCapturedTranscript(const CapturedTranscript& transcript) {
  const std::string text(lumaro::platform::text::trimmingWhitespaceAndNewlines(transcript.text));
  if (const std::optional<std::uint64_t> operationID =
          port_.takeTranscriptObservation(transcript.sessionID)) {
    lumaro::writeLog("TRANSCRIPT OBSERVATION operation_id=" + std::to_string(*operationID) +
                     " phase=observed text_present=" + (text.empty() ? "false" : "true") +
                     " observation_source=existing_public_capture external_capture=unknown "
                     "trigger_down_to_first_transcript_observation_ms=unknown");
  }
  recording().updateApplication(transcript.sessionID, transcript.applicationName,
                                transcript.bundleIdentifier);
  if (!voiceAudio_.localTranscriptHistoryEnabled.get() || text.empty()) {
    return;
  }
  TranscriptRecord record = TranscriptRecord::make(
      transcript.sessionID, transcript.startedAt, transcript.endedAt, transcript.applicationName,
      transcript.bundleIdentifier, transcript.source, text, lumaro::platform::Calendar::current(),
      random_);
  updateTranscriptArchive([record = std::move(record)](
                              TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
    auto appended = store.append(record);
    if (!appended) {
      return logError(appended.error());
    }
    return std::nullopt;
  });
}

void RecordingsAndTranscripts::followSwitches() {
  // Each switch acts on a change of its value only, the first delivery included.
  historySwitch_ = voiceAudio_.localTranscriptHistoryEnabled.subscribe(
      [this, last = std::optional<bool>()](bool enabled) mutable {
        if (last == enabled) {
          return;
        }
        last = enabled;
        // The recordings use the captured text too, so either switch keeps the capture.
        if (enabled || voiceAudio_.localOriginalAudioRecordingEnabled.get()) {
          refreshTranscriptRecords();
        } else {
          transcriptCapture().cancel("external");
        }
      });
  recordingSwitch_ = voiceAudio_.localOriginalAudioRecordingEnabled.subscribe(
      [this, last = std::optional<bool>()](bool enabled) mutable {
        if (last == enabled) {
          return;
        }
        last = enabled;
        if (!enabled) {
          recording().cancel("feature_disabled");
        }
        refreshRecordingAssets();
      });
}

void RecordingsAndTranscripts::play(const RecordingAssetManifest& manifest) {
  writes_.recordingPlaybackError = std::nullopt;
  const std::string recordID = manifest.id.uuidString();
  if (player_ && writes_.recordingPlaybackAssetID.get() == manifest.id) {
    if (writes_.isRecordingPlaybackPlaying.get()) {
      player_->pause();
      writes_.isRecordingPlaybackPlaying = false;
      lumaro::writeLog("RECORDING ASSET playback_paused record_id=" + recordID);
    } else if (!player_->play()) {
      stopPlayback("user");
      writes_.recordingPlaybackError = RecordingPlaybackFailure::playerUnavailable;
      lumaro::writeLog("RECORDING ASSET playback_resume_failed record_id=" + recordID);
    } else {
      writes_.isRecordingPlaybackPlaying = true;
      lumaro::writeLog("RECORDING ASSET playback_resumed record_id=" + recordID);
    }
    return;
  }

  std::optional<bool> prepared;
  const auto start = [&]() -> std::optional<PlaybackStartFailure> {
    auto media = recordingAssets_.mediaURL(manifest);
    if (!media) {
      return PlaybackStartFailure{"resolve_asset", media.error()};
    }
    stopPlayback("superseded");
    auto player = platform_.audioPlayers.open(*media);
    if (!player) {
      return PlaybackStartFailure{"initialize_player", player.error()};
    }
    const std::uint64_t serial = ++playerSerial_;
    player_ = std::move(*player);
    // The player may report its end on any thread.
    player_->setFinishedHandler(scope_.hop<bool>(
        [this, serial](bool successfully) { playerDidFinish(serial, successfully); }));
    prepared = player_->prepareToPlay();
    writes_.recordingPlaybackAssetID = manifest.id;
    if (!player_->play()) {
      return PlaybackStartFailure{"start_playback",
                                  RecordingPlaybackOperationError::playerRejected};
    }
    return std::nullopt;
  };
  const std::optional<PlaybackStartFailure> failure = start();
  if (!failure) {
    writes_.isRecordingPlaybackPlaying = true;
    return;
  }

  std::int64_t durationMS = -1;
  std::int64_t channels = -1;
  std::int64_t sampleRate = -1;
  if (const auto& player = player_) {
    durationMS = std::llround(lumaro::toSeconds(player->duration()) * 1000.0);
    channels = player->channelCount();
    sampleRate = std::llround(player->sampleRate());
  }
  stopPlayback("user");
  const RecordingPlaybackFailure published = classifyPlaybackFailure(*failure);
  writes_.recordingPlaybackError = published;
  const std::string preparedText =
      prepared ? std::string(logtext::flag(*prepared)) : std::string("not_attempted");
  lumaro::writeLog(
      "RECORDING ASSET playback_failed " + recordFields(manifest) +
      " application_key=" + logtext::stableToken(manifest.applicationKey.value_or("__unknown__")) +
      " date=" + manifest.localDateKey +
      " reason=" + std::string(playbackFailureReason(published)) + " stage=" + failure->stage +
      " source=" + std::string(lumaro::toRaw(manifest.source)) + " manifest_format_supported=" +
      std::string(logtext::flag(manifest.format == RecordingAssetManifest::kFormatName)) +
      " manifest_bytes=" + std::to_string(manifest.byteCount) +
      " manifest_duration_ms=" + std::to_string(manifest.durationMilliseconds) +
      " prepare_result=" + preparedText + " player_duration_ms=" + std::to_string(durationMS) +
      " player_channels=" + std::to_string(channels) +
      " player_sample_rate_hz=" + std::to_string(sampleRate) + " " +
      logtext::errorFields(playbackFailureError(*failure), "error"));
  logPlaybackIntegrity(manifest);
}

void RecordingsAndTranscripts::playerDidFinish(std::uint64_t playerSerial, bool successfully) {
  if (!player_ || playerSerial_ != playerSerial) {
    return;
  }
  player_.reset();
  writes_.recordingPlaybackAssetID = std::nullopt;
  writes_.isRecordingPlaybackPlaying = false;
  lumaro::writeLog("RECORDING ASSET playback_finished success=" +
                   std::string(logtext::flag(successfully)));
}

void RecordingsAndTranscripts::logPlaybackIntegrity(const RecordingAssetManifest& manifest) {
  jobs_.post(*playbackDiagnosticQueue_, [&store = recordingAssets_, manifest] {
    const auto diagnostics = store.integrityDiagnostics(manifest);
    if (!diagnostics) {
      lumaro::writeLog("RECORDING ASSET playback_integrity_failed " + recordFields(manifest) + " " +
                       logtext::errorFields(logError(diagnostics.error()), "error"));
      return;
    }
    lumaro::writeLog("RECORDING ASSET playback_integrity " + recordFields(manifest) +
                     " actual_bytes=" + std::to_string(diagnostics->actualByteCount) +
                     " byte_count_match=" + logtext::flag(diagnostics->byteCountMatches) +
                     " sha256_match=" + logtext::flag(diagnostics->sha256Matches));
  });
}

// ---- Export ----

void RecordingsAndTranscripts::exportRecording(const RecordingAssetManifest& manifest) {
  const auto media = recordingAssets_.mediaURL(manifest);
  if (!media) {
    return;
  }
  const lumaro::platform::SavePanelContent panel{
      .proposedName =
          localization_.formatted("statistics.recordings.export_filename", {manifest.localDateKey}),
      .allowedExtensions = {"m4a"},
  };
  const std::optional<std::filesystem::path> destination = platform_.alerts.runSavePanel(panel);
  if (!destination) {
    return;
  }
  std::error_code error;
  if (std::filesystem::symlink_status(*destination, error).type() !=
      std::filesystem::file_type::not_found) {
    const lumaro::platform::Trash* trash = platform_.trash;
    if (trash == nullptr || !trash->trashItem(*destination)) {
      lumaro::writeLog("RECORDING ASSET export_failed");
      return;
    }
  }
  const auto bytes = lumaro::readFile(*media);
  if (!bytes || !lumaro::writeFileAtomically(*destination, *bytes, 0644)) {
    lumaro::writeLog("RECORDING ASSET export_failed");
  }
}

// ---- Deletions ----

void RecordingsAndTranscripts::deleteRecording(const RecordingAssetManifest& manifest) {
  stopPlayback("deleted");
  deleteRecordingsOffMain("RECORDING ASSET delete_failed",
                          [id = manifest.id](RecordingAssetStore& store) {
                            return store.deleteRecording(id).has_value();
                          });
}

void RecordingsAndTranscripts::deleteRecordingApplication(const std::string& applicationKey) {
  stopPlayback("application_deleted");
  deleteRecordingsOffMain("RECORDING ASSET delete_application_failed",
                          [applicationKey](RecordingAssetStore& store) {
                            return store.deleteApplication(applicationKey).has_value();
                          });
}

void RecordingsAndTranscripts::deleteAllRecordings() {
  stopPlayback("all_deleted");
  deleteRecordingsOffMain("RECORDING ASSET delete_all_failed",
                          [](RecordingAssetStore& store) { return store.deleteAll().has_value(); });
}

void RecordingsAndTranscripts::deleteRecordingsOffMain(
    std::string failureLine, std::function<bool(RecordingAssetStore&)> deletion) {
  jobs_.post(*reloadQueue_, [&store = recordingAssets_,
                             refresh = scope_.hop<>([this] { refreshRecordingAssets(); }),
                             failureLine = std::move(failureLine), deletion = std::move(deletion)] {
    if (!deletion(store)) {
      lumaro::writeLog(failureLine);
      return;
    }
    refresh();
  });
}

void RecordingsAndTranscripts::deleteTranscriptRecord(const TranscriptRecord& record) {
  updateTranscriptArchive(
      [id = record.id](TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
        auto deleted = store.deleteRecord(id);
        return deleted ? std::nullopt : std::optional(logError(deleted.error()));
      });
}

void RecordingsAndTranscripts::deleteTranscriptApplication(const std::string& applicationKey) {
  updateTranscriptArchive(
      [applicationKey](TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
        auto deleted = store.deleteApplication(applicationKey);
        return deleted ? std::nullopt : std::optional(logError(deleted.error()));
      });
}

void RecordingsAndTranscripts::deleteAllTranscripts() {
  updateTranscriptArchive([](TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
    auto deleted = store.deleteAll();
    return deleted ? std::nullopt : std::optional(logError(deleted.error()));
  });
}

void RecordingsAndTranscripts::clearPlaybackError() {
  writes_.recordingPlaybackError = std::nullopt;
}

}  // namespace kestrune
