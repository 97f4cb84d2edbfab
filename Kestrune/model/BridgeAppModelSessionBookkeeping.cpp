// Small members around a voice session: the change of the transcript archive and the reload of
// its records, and the actions the coordinator carries out itself.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"

namespace kestrune {

void BridgeAppModel::updateTranscriptArchive(
    std::function<std::optional<lumaro::SystemError>(TranscriptArchiveStore&)> job) {
  // The job touches only what outlives the coordinator: the archive and the main queue; the
  // records are reached on the main queue while the coordinator lives.
  transcriptArchiveOperationQueue_->post(
      [&store = transcriptArchiveStore(), &mainQueue = mainQueue_,
       &records = published_->transcriptRecords, alive = anyThreadWatch_, job = std::move(job)] {
        if (!alive) {
          return;
        }
        if (job(store)) {
          lumaro::writeLog("TRANSCRIPT ARCHIVE update_failed");
          return;
        }
        auto loaded = store.loadAll();
        if (!loaded) {
          lumaro::writeLog("TRANSCRIPT ARCHIVE update_failed");
          return;
        }
        mainQueue.post([alive, &records, loaded = std::move(*loaded)]() mutable {
          if (alive) {
            records = std::move(loaded);
          }
        });
      });
}

bool BridgeAppModel::performInternalAction(ButtonAction action, std::string_view) {
  switch (action) {
    case ButtonAction::openCommonPhrases:
      cancelPendingCommonPhraseButtonActions();
      return false;
    case ButtonAction::toggleLongRecording:
      if (settings().experimentalContinuousRecordingEnabled.get()) {
        return toggleLongRecording();
      }
      lumaro::writeLog("LONG RECORDING ignored feature_enabled=false");
      return false;
    default:
      return false;
  }
}

bool BridgeAppModel::finishRequestedLongRecording(std::string_view reason) {
  CompanionRemoteState& companion = *companion_;
  if (!companion.longRecordingRequested) {
    return false;
  }
  companion.longRecordingRequested = false;
  ++companion.longRecordingGeneration;
  cancelLongRecordingTimers();
  lumaro::writeLog("LONG RECORDING finished reason=" + std::string(reason));
  return true;
}

}  // namespace kestrune
