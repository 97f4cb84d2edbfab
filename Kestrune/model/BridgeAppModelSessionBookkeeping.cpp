// The change of the transcript archive and the reload of its records.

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

}  // namespace kestrune
