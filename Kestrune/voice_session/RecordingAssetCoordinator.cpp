#include "Kestrune/voice_session/RecordingAssetCoordinator.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/VoiceRecordingWriter.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {

namespace {

constexpr std::string_view kRecordingLogPrefix = "RECORDING ASSET ";

}  // namespace

struct RecordingAssetCoordinator::Shared {
  struct PendingApplication {
    std::string name;
    std::string bundleIdentifier;
  };

  Shared(RecordingAssetStore& store, OnCommit onCommit)
      : store(store), onCommit(std::move(onCommit)) {}

  RecordingAssetStore& store;
  const OnCommit onCommit;

  std::mutex mutex;
  bool coordinatorAlive = true;
  std::map<lumaro::Uuid, PendingApplication> pendingApplicationMetadata;

  static void write(std::string line) { lumaro::writeLog(std::move(line)); }
  std::optional<PendingApplication> takePending(const lumaro::Uuid& sessionID) {
    std::lock_guard lock(mutex);
    const auto found = pendingApplicationMetadata.find(sessionID);
    if (found == pendingApplicationMetadata.end()) {
      return std::nullopt;
    }
    PendingApplication pending = std::move(found->second);
    pendingApplicationMetadata.erase(found);
    return pending;
  }
};

RecordingAssetCoordinator::RecordingAssetCoordinator(Services services, IsEnabled isEnabled,
                                                     OnCommit onCommit)
    : services_(std::move(services)),
      isEnabled_(std::move(isEnabled)),
      shared_(std::make_shared<Shared>(services_.store, std::move(onCommit))) {
  if (!services_.currentCalendar) {
    services_.currentCalendar = [] { return lumaro::platform::Calendar::current(); };
  }
}

RecordingAssetCoordinator::~RecordingAssetCoordinator() {
  // A recording in progress is ended, not cancelled: its close is queued behind the batches
  // already posted, so waiting for it below also waits for a write in progress, which reads the
  // clock and the audio files that only outlive the coordinator. Its completion finds the
  // coordinator already gone and neither commits nor discards.
  {
    std::lock_guard lock(shared_->mutex);
    shared_->coordinatorAlive = false;
  }
  finish(services_.clock.now(), "coordinator_gone");
  // The store and the sinks must outlive every close that still uses them.
  for (const std::weak_ptr<VoiceRecordingWriter>& closing : closingWriters_) {
    if (const std::shared_ptr<VoiceRecordingWriter> writer = closing.lock()) {
      writer->waitForPostedWork();
    }
  }
}

std::string RecordingAssetCoordinator::diagnosticContext(std::optional<std::uint64_t> operationID) {
  return operationID ? " operation_id=" + std::to_string(*operationID) : std::string();
}

std::string RecordingAssetCoordinator::diagnosticError(const lumaro::SystemError& error,
                                                       std::optional<std::uint64_t> operationID) {
  return operationID ? " " + logtext::errorFields(error) : std::string();
}

void RecordingAssetCoordinator::keepClosing(const std::shared_ptr<VoiceRecordingWriter>& writer) {
  std::erase_if(closingWriters_, [](const auto& closing) { return closing.expired(); });
  closingWriters_.push_back(writer);
}

std::string RecordingAssetCoordinator::finishCounters() const {
  const double uptimeSeconds = lumaro::uptimeSeconds(services_.clock.uptime());
  return " writer_submitted_samples=" + std::to_string(activeSampleCount_) +
         " recorder_disabled_samples=" + std::to_string(activeDisabledSamples_) +
         " recorder_finish_requested_uptime_ms=" +
         std::to_string(std::llround(uptimeSeconds * 1000));
}

void RecordingAssetCoordinator::start(
    const lumaro::Uuid& sessionID, lumaro::Date startedAt, UsageEventSource source,
    const std::optional<FrontmostApplicationMetadata>& applicationMetadata,
    std::optional<std::uint64_t> diagnosticOperationID) {
  if (!isEnabled_ || !isEnabled_()) {
    if (diagnosticOperationID) {
      shared_->write(std::string(kRecordingLogPrefix) + "skipped reason=disabled operation_id=" +
                     std::to_string(*diagnosticOperationID));
    }
    return;
  }
  finish(services_.clock.now(), "superseded");

  const std::string context = diagnosticContext(diagnosticOperationID);
  const lumaro::platform::Calendar calendar = services_.currentCalendar();
  auto draft = services_.store.begin(sessionID, startedAt, source, calendar);
  if (!draft) {
    shared_->write(std::string(kRecordingLogPrefix) + "start_failed" + context +
                   diagnosticError(logError(draft.error()), diagnosticOperationID));
    return;
  }
  auto writer = VoiceRecordingWriter::create(draft->temporaryMediaURL, services_.audioFiles,
                                             services_.clock, services_.writerQueues);
  if (!writer) {
    (void)services_.store.discard(*draft);
    shared_->write(std::string(kRecordingLogPrefix) + "start_failed" + context +
                   diagnosticError(logError(writer.error()), diagnosticOperationID));
    return;
  }
  activeSession_ = ActiveSession{std::move(*draft), std::move(*writer), diagnosticOperationID};
  activeSampleCount_ = 0;
  activeDisabledSamples_ = 0;
  if (applicationMetadata) {
    std::lock_guard lock(shared_->mutex);
    shared_->pendingApplicationMetadata[sessionID] = Shared::PendingApplication{
        applicationMetadata->name, applicationMetadata->bundleIdentifier};
  }
  shared_->write(std::string(kRecordingLogPrefix) + "started" + context);
}

void RecordingAssetCoordinator::append(std::span<const std::int16_t> samples) {
  if (!activeSession_) {
    return;
  }
  const auto length = static_cast<std::int64_t>(samples.size());
  if (isEnabled_ && isEnabled_()) {
    activeSampleCount_ += length;
    activeSession_->writer->append(samples);
  } else {
    activeDisabledSamples_ += length;
  }
}

void RecordingAssetCoordinator::updateApplication(const lumaro::Uuid& sessionID,
                                                  std::string_view applicationName,
                                                  std::string_view bundleIdentifier) {
  if (activeSession_ && activeSession_->draft.sessionID == sessionID) {
    std::lock_guard lock(shared_->mutex);
    shared_->pendingApplicationMetadata[sessionID] =
        Shared::PendingApplication{std::string(applicationName), std::string(bundleIdentifier)};
  }
  if (!services_.store.updateApplication(sessionID, applicationName, bundleIdentifier)) {
    shared_->write(std::string(kRecordingLogPrefix) + "metadata_update_failed");
  }
}

void RecordingAssetCoordinator::finish(lumaro::Date endedAt, std::string_view reason) {
  if (!activeSession_) {
    return;
  }
  ActiveSession session = std::move(*activeSession_);
  activeSession_.reset();
  std::string counters = finishCounters();
  const std::int64_t submittedSamples = activeSampleCount_;
  activeSampleCount_ = 0;
  activeDisabledSamples_ = 0;

  std::shared_ptr<VoiceRecordingWriter> writer = session.writer;
  keepClosing(writer);
  writer->finish([shared = shared_, draft = std::move(session.draft), writer, endedAt,
                  reason = std::string(reason), operationID = session.diagnosticOperationID,
                  counters = std::move(counters), submittedSamples](bool healthy) {
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->coordinatorAlive) {
        return;
      }
    }
    const std::string context = diagnosticContext(operationID);
    if (!healthy) {
      shared->write(std::string(kRecordingLogPrefix) + "finalize_failed reason=writer" + context +
                    " " + writer->diagnosticSummary() + counters);
      return;
    }
    const std::optional<Shared::PendingApplication> application =
        shared->takePending(draft.sessionID);
    const auto name = application ? std::optional<std::string>(application->name) : std::nullopt;
    const auto bundle =
        application ? std::optional<std::string>(application->bundleIdentifier) : std::nullopt;
    auto manifest = shared->store.commit(draft, endedAt, draft.temporaryMediaURL, name, bundle);
    if (!manifest) {
      shared->write(std::string(kRecordingLogPrefix) + "finalize_failed reason=store" + context +
                    diagnosticError(logError(manifest.error()), operationID) + counters + " " +
                    writer->diagnosticSummary());
      return;
    }
    shared->write(
        std::string(kRecordingLogPrefix) + "saved reason=" + reason +
        " duration_ms=" + std::to_string(manifest->durationMilliseconds) +
        " audio_ms=" + std::to_string(submittedSamples * 1000 / VoiceRecordingWriter::sampleRate) +
        " audio_samples=" + std::to_string(submittedSamples) +
        " audio_samples_basis=writer_submitted bytes=" + std::to_string(manifest->byteCount) +
        context + " " + writer->diagnosticSummary() + counters);
    if (shared->onCommit) {
      shared->onCommit(*manifest);
    }
  });
}

void RecordingAssetCoordinator::cancel(std::string_view reason) {
  if (!activeSession_) {
    return;
  }
  ActiveSession session = std::move(*activeSession_);
  activeSession_.reset();
  activeSampleCount_ = 0;
  (void)shared_->takePending(session.draft.sessionID);
  std::string context = diagnosticContext(session.diagnosticOperationID);

  // The discard holds the store and the sink, not the coordinator: it happens even when the
  // coordinator is gone by then.
  keepClosing(session.writer);
  session.writer->finish([shared = shared_, draft = std::move(session.draft),
                          reason = std::string(reason), context = std::move(context)](bool) {
    auto discarded = shared->store.discard(draft);
    if (discarded) {
      shared->write(std::string(kRecordingLogPrefix) + "canceled reason=" + reason + context);
      return;
    }
    shared->write(std::string(kRecordingLogPrefix) + "cancel_failed reason=" + reason + context +
                  (context.empty() ? std::string()
                                   : " " + logtext::errorFields(logError(discarded.error()))));
  });
}

}  // namespace kestrune
