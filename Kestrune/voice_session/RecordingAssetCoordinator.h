#pragma once

// Makes one recording per voice session: opens a draft in the recording store and a writer when
// the session starts, hands the session's sample batches to the writer, closes the writer when
// the session ends and commits the recording with its manifest, or moves the draft to the trash
// when the recording is cancelled; carries the application that received the session's text
// into the manifest. None of its operations fails to its caller: failures are logged.
//
// Main queue only. The closes, commits and discards run later on each writer's queue, through
// a shared block that holds what they use; destruction waits on the writers' queues for the
// closes in progress, and a close that ends once the coordinator is going commits nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"

namespace lumaro::platform {
class AudioFileSystem;
class Calendar;
}  // namespace lumaro::platform

namespace kestrune {

class RecordingAssetStore;
class VoiceRecordingWriter;

class RecordingAssetCoordinator final {
 public:
  // The recording switch; read at every start and every batch.
  using IsEnabled = std::function<bool()>;
  // Told after a recording is saved, from a writer's queue: callable from any thread.
  using OnCommit = std::function<void(const RecordingAssetManifest&)>;
  // The user's calendar now, whose day names a recording's folder.
  using CurrentCalendar = std::function<lumaro::platform::Calendar()>;

  // What the coordinator works over: the store, the audio files the writers make, the clock
  // whose time supersedes a session and whose uptime the log reports, what makes each writer's
  // queue, and the user's calendar (the host's current one when none is given). All outlive the
  // coordinator.
  struct Services {
    RecordingAssetStore& store;
    lumaro::platform::AudioFileSystem& audioFiles;
    const lumaro::Clock& clock;
    lumaro::WorkQueueFactory writerQueues;
    CurrentCalendar currentCalendar;
  };

  // Lines go to lumaro::writeLog, from any thread.
  RecordingAssetCoordinator(Services services, IsEnabled isEnabled, OnCommit onCommit);
  ~RecordingAssetCoordinator();
  RecordingAssetCoordinator(const RecordingAssetCoordinator&) = delete;
  RecordingAssetCoordinator& operator=(const RecordingAssetCoordinator&) = delete;

  // Finishes a recording in progress ("superseded") and starts one for the session, when the
  // switch is on.
  void start(const lumaro::Uuid& sessionID, lumaro::Date startedAt, UsageEventSource source,
             const std::optional<FrontmostApplicationMetadata>& applicationMetadata,
             std::optional<std::uint64_t> diagnosticOperationID);
  // Hands a batch of 16-bit samples to the recording in progress; nothing without one.
  void append(std::span<const std::int16_t> samples);
  // Names the application of a session: kept for the manifest while it records, written into
  // its manifest once committed.
  void updateApplication(const lumaro::Uuid& sessionID, std::string_view applicationName,
                         std::string_view bundleIdentifier);
  // Ends the recording in progress; its close and commit follow on the writer's queue.
  void finish(lumaro::Date endedAt, std::string_view reason);
  // Drops the recording in progress; its draft goes to the trash after the writer closes.
  void cancel(std::string_view reason);

  // " operation_id=<id>", or nothing without an identifier.
  static std::string diagnosticContext(std::optional<std::uint64_t> operationID);
  // A space and the error's fields, or nothing without an operation identifier.
  static std::string diagnosticError(const lumaro::SystemError& error,
                                     std::optional<std::uint64_t> operationID);

 private:
  struct ActiveSession {
    RecordingAssetDraft draft;
    std::shared_ptr<VoiceRecordingWriter> writer;
    std::optional<std::uint64_t> diagnosticOperationID;
  };
  struct Shared;

  // " writer_submitted_samples=... recorder_disabled_samples=... recorder_finish_requested_...".
  std::string finishCounters() const;
  // Notes a writer handed a close, for the destruction to wait for.
  void keepClosing(const std::shared_ptr<VoiceRecordingWriter>& writer);

  Services services_;
  IsEnabled isEnabled_;
  std::optional<ActiveSession> activeSession_;
  std::int64_t activeSampleCount_ = 0;
  std::int64_t activeDisabledSamples_ = 0;
  // The writers handed a close, held weakly: a close in progress keeps its writer, whose queue
  // the destruction waits for.
  std::vector<std::weak_ptr<VoiceRecordingWriter>> closingWriters_;
  // What the writers' completions share with the coordinator, the pending application metadata
  // among it.
  std::shared_ptr<Shared> shared_;
};

}  // namespace kestrune
