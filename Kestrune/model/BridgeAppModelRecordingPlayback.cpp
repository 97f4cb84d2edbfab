// The recordings and transcripts surface of the settings window: playing a recording (pausing
// and resuming on repeated requests), reporting a failed playback with an integrity check of its
// file, and deleting recordings and transcripts singly, per application or all at once. Main
// queue only; the store work runs on the coordinator's utility queues.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RecordingPlaybackOperationError.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/OutputRecordsState.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/audio_file/AudioPlayer.h"
#include "Platform/trash/Trash.h"

namespace kestrune {
namespace {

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

void BridgeAppModel::playRecording(const RecordingAssetManifest& manifest) {
  OutputRecordsState& records = *outputRecords_;
  published_->recordingPlaybackError = std::nullopt;
  const std::string recordID = manifest.id.uuidString();
  if (records.recordingPlayback && published_->recordingPlaybackAssetID.get() == manifest.id) {
    if (published_->isRecordingPlaybackPlaying.get()) {
      records.recordingPlayback->pause();
      published_->isRecordingPlaybackPlaying = false;
      lumaro::writeLog("RECORDING ASSET playback_paused record_id=" + recordID);
    } else if (!records.recordingPlayback->play()) {
      stopRecordingPlayback("user");
      published_->recordingPlaybackError = RecordingPlaybackFailure::playerUnavailable;
      lumaro::writeLog("RECORDING ASSET playback_resume_failed record_id=" + recordID);
    } else {
      published_->isRecordingPlaybackPlaying = true;
      lumaro::writeLog("RECORDING ASSET playback_resumed record_id=" + recordID);
    }
    return;
  }

  std::optional<bool> prepared;
  const auto start = [&]() -> std::optional<PlaybackStartFailure> {
    auto media = recordingAssetStore().mediaURL(manifest);
    if (!media) {
      return PlaybackStartFailure{"resolve_asset", media.error()};
    }
    stopRecordingPlayback("superseded");
    auto player = dependencies_.platform.audioPlayers.open(*media);
    if (!player) {
      return PlaybackStartFailure{"initialize_player", player.error()};
    }
    const std::uint64_t serial = ++records.recordingPlaybackSerial;
    records.recordingPlayback = std::move(*player);
    // The player may report its end on any thread.
    records.recordingPlayback->setFinishedHandler(
        [this, &mainQueue = mainQueue_, alive = anyThreadWatch_, serial](bool successfully) {
          mainQueue.post([this, alive, serial, successfully] {
            if (alive) {
              audioPlayerDidFinishPlaying(serial, successfully);
            }
          });
        });
    prepared = records.recordingPlayback->prepareToPlay();
    published_->recordingPlaybackAssetID = manifest.id;
    if (!records.recordingPlayback->play()) {
      return PlaybackStartFailure{"start_playback",
                                  RecordingPlaybackOperationError::playerRejected};
    }
    return std::nullopt;
  };
  const std::optional<PlaybackStartFailure> failure = start();
  if (!failure) {
    published_->isRecordingPlaybackPlaying = true;
    return;
  }

  std::int64_t durationMS = -1;
  std::int64_t channels = -1;
  std::int64_t sampleRate = -1;
  if (const auto& player = records.recordingPlayback) {
    durationMS = std::llround(lumaro::toSeconds(player->duration()) * 1000.0);
    channels = player->channelCount();
    sampleRate = std::llround(player->sampleRate());
  }
  stopRecordingPlayback("user");
  const RecordingPlaybackFailure published = classifyPlaybackFailure(*failure);
  published_->recordingPlaybackError = published;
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
  logRecordingPlaybackIntegrity(manifest);
}

void BridgeAppModel::audioPlayerDidFinishPlaying(std::uint64_t playerSerial, bool successfully) {
  OutputRecordsState& records = *outputRecords_;
  if (!records.recordingPlayback || records.recordingPlaybackSerial != playerSerial) {
    return;
  }
  records.recordingPlayback.reset();
  published_->recordingPlaybackAssetID = std::nullopt;
  published_->isRecordingPlaybackPlaying = false;
  lumaro::writeLog("RECORDING ASSET playback_finished success=" +
                   std::string(logtext::flag(successfully)));
}

void BridgeAppModel::logRecordingPlaybackIntegrity(const RecordingAssetManifest& manifest) {
  recordingPlaybackDiagnosticQueue_->post(
      [&store = recordingAssetStore(), alive = lifetime_.watch(), manifest] {
        if (!alive) {
          return;
        }
        const auto diagnostics = store.integrityDiagnostics(manifest);
        if (!diagnostics) {
          lumaro::writeLog("RECORDING ASSET playback_integrity_failed " + recordFields(manifest) +
                           " " + logtext::errorFields(logError(diagnostics.error()), "error"));
          return;
        }
        lumaro::writeLog("RECORDING ASSET playback_integrity " + recordFields(manifest) +
                         " actual_bytes=" + std::to_string(diagnostics->actualByteCount) +
                         " byte_count_match=" + logtext::flag(diagnostics->byteCountMatches) +
                         " sha256_match=" + logtext::flag(diagnostics->sha256Matches));
      });
}

// ---- Export ----

void BridgeAppModel::exportRecording(const RecordingAssetManifest& manifest) {
  const auto media = recordingAssetStore().mediaURL(manifest);
  if (!media) {
    return;
  }
  const lumaro::platform::SavePanelContent panel{
      .proposedName = dependencies_.localization.formatted("statistics.recordings.export_filename",
                                                           {manifest.localDateKey}),
      .allowedExtensions = {"m4a"},
  };
  const std::optional<std::filesystem::path> destination =
      dependencies_.platform.alerts.runSavePanel(panel);
  if (!destination) {
    return;
  }
  std::error_code error;
  if (std::filesystem::symlink_status(*destination, error).type() !=
      std::filesystem::file_type::not_found) {
    const lumaro::platform::Trash* trash = dependencies_.platform.trash;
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

void BridgeAppModel::deleteRecording(const RecordingAssetManifest& manifest) {
  stopRecordingPlayback("deleted");
  deleteRecordingsOffMain("RECORDING ASSET delete_failed",
                          [id = manifest.id](RecordingAssetStore& store) {
                            return store.deleteRecording(id).has_value();
                          });
}

void BridgeAppModel::deleteRecordingApplication(const std::string& applicationKey) {
  stopRecordingPlayback("application_deleted");
  deleteRecordingsOffMain("RECORDING ASSET delete_application_failed",
                          [applicationKey](RecordingAssetStore& store) {
                            return store.deleteApplication(applicationKey).has_value();
                          });
}

void BridgeAppModel::deleteAllRecordings() {
  stopRecordingPlayback("all_deleted");
  deleteRecordingsOffMain("RECORDING ASSET delete_all_failed",
                          [](RecordingAssetStore& store) { return store.deleteAll().has_value(); });
}

void BridgeAppModel::deleteRecordingsOffMain(std::string failureLine,
                                             std::function<bool(RecordingAssetStore&)> deletion) {
  recordingReloadQueue_->post([this, alive = anyThreadWatch_, &store = recordingAssetStore(),
                               &mainQueue = mainQueue_, failureLine = std::move(failureLine),
                               deletion = std::move(deletion)] {
    if (!alive) {
      return;
    }
    if (!deletion(store)) {
      lumaro::writeLog(failureLine);
      return;
    }
    mainQueue.post([this, alive] {
      if (alive) {
        refreshRecordingAssets();
      }
    });
  });
}

void BridgeAppModel::deleteTranscriptRecord(const TranscriptRecord& record) {
  updateTranscriptArchive(
      [id = record.id](TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
        auto deleted = store.deleteRecord(id);
        return deleted ? std::nullopt : std::optional(logError(deleted.error()));
      });
}

void BridgeAppModel::deleteTranscriptApplication(const std::string& applicationKey) {
  updateTranscriptArchive(
      [applicationKey](TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
        auto deleted = store.deleteApplication(applicationKey);
        return deleted ? std::nullopt : std::optional(logError(deleted.error()));
      });
}

void BridgeAppModel::deleteAllTranscripts() {
  updateTranscriptArchive([](TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
    auto deleted = store.deleteAll();
    return deleted ? std::nullopt : std::optional(logError(deleted.error()));
  });
}

}  // namespace kestrune
