// The coordinator's transcripts and recordings: the capture and recording coordinators it makes
// on first use, the archiving of a captured transcript, the reloads of the two published lists
// and the two switches that decide whether the capture keeps running.

#include "Kestrune/model/BridgeAppModel.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/OutputRecordsState.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/DesktopAccessibility.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

constexpr TranscriptCaptureCoordinator::Timing kTranscriptCaptureTiming{
    .initialSnapshotTimeout = 1.25,
    .pollInterval = 0.125,
    .stableDuration = 0.9,
    .totalTimeout = 8.0,
};

// Publishes a reloaded list on the main queue, unless the coordinator is gone or the list is
// the one already published.
template <class Record>
void publishIfChanged(lumaro::MainQueue& mainQueue, lumaro::LifetimeToken::Watch alive,
                      lumaro::Published<std::vector<Record>>& published,
                      std::vector<Record> loaded) {
  mainQueue.post([alive = std::move(alive), &published, loaded = std::move(loaded)]() mutable {
    if (alive && published.get() != loaded) {
      published = std::move(loaded);
    }
  });
}

// Loads every stored record off the main queue and publishes them; a failed load is logged under
// the store's log prefix and leaves the published list as it is.
template <class Store, class Record>
void reloadAndPublish(Store& store, std::string_view logPrefix, lumaro::MainQueue& mainQueue,
                      const lumaro::LifetimeToken::Watch& alive,
                      lumaro::Published<std::vector<Record>>& published) {
  if (!alive) {
    return;
  }
  auto loaded = store.loadAll();
  if (!loaded) {
    lumaro::writeLog(std::string(logPrefix) + " load_failed reason=load_all " +
                     logtext::errorFields(logError(loaded.error()), "error"));
    return;
  }
  publishIfChanged(mainQueue, alive, published, std::move(*loaded));
}

}  // namespace

TranscriptCaptureCoordinator& BridgeAppModel::transcriptCaptureCoordinator() {
  if (!transcriptCaptureCoordinator_) {
    const DesktopAccessibility desktop{
        .accessibility = dependencies_.platform.accessibility,
        .workspace = dependencies_.platform.workspace,
        .ownProcessIdentifier = dependencies_.process.processId,
    };
    transcriptCaptureCoordinator_ = std::make_unique<TranscriptCaptureCoordinator>(
        kTranscriptCaptureTiming,
        [this, alive = lifetime_.watch()] {
          return alive && settings().localTranscriptHistoryEnabled.get();
        },
        mainQueue_, clock_, [desktop] { return TranscriptCaptureSnapshot::system(desktop); },
        [this, alive = lifetime_.watch()](CapturedTranscript transcript) {
          if (alive) {
            archiveCapturedTranscript(transcript);
          }
        },
        dependencies_.sharedLog);
  }
  return *transcriptCaptureCoordinator_;
}

RecordingAssetCoordinator& BridgeAppModel::recordingAssetCoordinator() {
  if (!recordingAssetCoordinator_) {
    recordingAssetCoordinator_ = std::make_unique<RecordingAssetCoordinator>(
        RecordingAssetCoordinator::Services{
            .store = dependencies_.recordingAssetStore,
            .audioFiles = dependencies_.platform.audioFiles,
            .clock = clock_,
            .writerQueues = dependencies_.makeWorkQueue,
            .currentCalendar = {},
        },
        [this, alive = lifetime_.watch()] {
          return alive && settings().localOriginalAudioRecordingEnabled.get();
        },
        // A writer's queue commits; the reload starts from the main queue.
        [this, &mainQueue = mainQueue_, alive = lifetime_.watch()](const RecordingAssetManifest&) {
          mainQueue.post([this, alive] {
            if (alive) {
              refreshRecordingAssets();
            }
          });
        },
        dependencies_.sharedLog);
  }
  return *recordingAssetCoordinator_;
}

void BridgeAppModel::refreshTranscriptRecords() {
  // The job touches only what outlives the coordinator: the archive and the main queue.
  transcriptArchiveOperationQueue_->post(
      [&store = transcriptArchiveStore(), &mainQueue = mainQueue_,
       &records = published_->transcriptRecords, alive = lifetime_.watch()] {
        reloadAndPublish(store, "TRANSCRIPT ARCHIVE", mainQueue, alive, records);
      });
}

void BridgeAppModel::refreshRecordingAssets() {
  recordingReloadQueue_->post([&store = recordingAssetStore(), &mainQueue = mainQueue_,
                               &assets = published_->recordingAssets, alive = lifetime_.watch()] {
    reloadAndPublish(store, "RECORDING ASSET", mainQueue, alive, assets);
  });
}

void BridgeAppModel::archiveCapturedTranscript(const CapturedTranscript& transcript) {
  const std::string text(lumaro::platform::text::trimmingWhitespaceAndNewlines(transcript.text));
  auto& operations = bluetoothVoice_->transcriptDiagnosticOperations;
  const auto observed = std::find_if(operations.begin(), operations.end(), [&](const auto& entry) {
    return entry.first == transcript.sessionID;
  });
  if (observed != operations.end()) {
    const std::uint64_t operationID = observed->second;
    operations.erase(observed);
    lumaro::writeLog("TRANSCRIPT OBSERVATION operation_id=" + std::to_string(operationID) +
                     " phase=observed text_present=" + (text.empty() ? "false" : "true") +
                     " observation_source=existing_public_capture external_capture=unknown "
                     "trigger_down_to_first_transcript_observation_ms=unknown");
  }
  recordingAssetCoordinator().updateApplication(transcript.sessionID, transcript.applicationName,
                                                transcript.bundleIdentifier);
  if (!settings().localTranscriptHistoryEnabled.get() || text.empty()) {
    return;
  }
  TranscriptRecord record = TranscriptRecord::make(
      transcript.sessionID, transcript.startedAt, transcript.endedAt, transcript.applicationName,
      transcript.bundleIdentifier, transcript.source, text, lumaro::platform::Calendar::current(),
      dependencies_.random);
  updateTranscriptArchive([record = std::move(record)](
                              TranscriptArchiveStore& store) -> std::optional<lumaro::SystemError> {
    auto appended = store.append(record);
    if (!appended) {
      return logError(appended.error());
    }
    return std::nullopt;
  });
}

void BridgeAppModel::followTranscriptAndRecordingSwitches() {
  // Each switch acts on a change of its value only, the first delivery included.
  outputRecords_->transcriptHistoryToggleCancellable =
      settings().localTranscriptHistoryEnabled.subscribe(
          [this, alive = lifetime_.watch(), last = std::optional<bool>()](bool enabled) mutable {
            if (!alive || last == enabled) {
              return;
            }
            last = enabled;
            // The recordings use the captured text too, so either switch keeps the capture.
            if (enabled || settings().localOriginalAudioRecordingEnabled.get()) {
              refreshTranscriptRecords();
            } else {
              transcriptCaptureCoordinator().cancel("external");
            }
          });
  outputRecords_->recordingToggleCancellable =
      settings().localOriginalAudioRecordingEnabled.subscribe(
          [this, alive = lifetime_.watch(), last = std::optional<bool>()](bool enabled) mutable {
            if (!alive || last == enabled) {
              return;
            }
            last = enabled;
            if (!enabled) {
              recordingAssetCoordinator().cancel("feature_disabled");
            }
            refreshRecordingAssets();
          });
}

}  // namespace kestrune
