#include "Kestrune/voice_session/VoiceRecordingWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Kestrune/diagnostics/LogLineFormat.h"

namespace kestrune {

namespace {

// Whole milliseconds between two uptimes, cut toward zero, never below 0.
std::int64_t writerElapsedMilliseconds(lumaro::MonotonicTime from, lumaro::MonotonicTime to) {
  if (to <= from) {
    return 0;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// An uptime as rounded milliseconds, or "unknown".
std::string writerUptimeText(const std::optional<lumaro::MonotonicTime>& uptime) {
  if (!uptime) {
    return "unknown";
  }
  return std::to_string(std::llround(lumaro::uptimeSeconds(*uptime) * 1000));
}

}  // namespace

lumaro::SystemError logError(const VoiceRecordingWriter::Error& error) {
  return std::visit(
      [](const auto& value) -> lumaro::SystemError {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, RecordingAssetStoreError>) {
          return {std::string(kRecordingAssetStoreErrorDomain), static_cast<long long>(value)};
        } else {
          return value;
        }
      },
      error);
}

lumaro::Expected<std::shared_ptr<VoiceRecordingWriter>, VoiceRecordingWriter::Error>
VoiceRecordingWriter::create(const std::filesystem::path& url,
                             lumaro::platform::AudioFileSystem& files, const lumaro::Clock& clock,
                             const lumaro::WorkQueueFactory& queues) {
  auto file = files.createForWriting(url, fileSettings);
  if (!file) {
    return lumaro::Unexpected<Error>(Error(std::move(file.error())));
  }
  return std::shared_ptr<VoiceRecordingWriter>(
      new VoiceRecordingWriter(std::move(*file), clock, queues(queueLabel)));
}

VoiceRecordingWriter::VoiceRecordingWriter(std::unique_ptr<lumaro::platform::AudioFile> file,
                                           const lumaro::Clock& clock,
                                           std::unique_ptr<lumaro::WorkQueue> queue)
    : clock_(clock), audioFile_(std::move(file)), queue_(std::move(queue)) {}

VoiceRecordingWriter::~VoiceRecordingWriter() {
  // What is still posted runs before the members go and finds the writer gone: batches are
  // dropped and a close reports failure (a cancel's discard follows from that). Released by its
  // own work (a close's completion held the last reference), the writer cannot wait for its
  // queue: the queue runs what is left on its own.
  waitForPostedWork();
}

void VoiceRecordingWriter::waitForPostedWork() {
  if (!queue_->isCurrent()) {
    queue_->sync([] {});
  }
}

void VoiceRecordingWriter::append(std::span<const std::int16_t> samples) {
  if (samples.empty()) {
    return;
  }
  const lumaro::MonotonicTime enqueuedAt = clock_.uptime();
  queue_->post([weak = weak_from_this(),
                batch = std::vector<std::int16_t>(samples.begin(), samples.end()), enqueuedAt] {
    if (auto writer = weak.lock()) {
      writer->write(batch, enqueuedAt);
    }
  });
}

void VoiceRecordingWriter::finish(std::function<void(bool)> completion) {
  queue_->post([weak = weak_from_this(), completion = std::move(completion)] {
    if (auto writer = weak.lock()) {
      writer->close(completion);
    } else if (completion) {
      completion(false);
    }
  });
}

void VoiceRecordingWriter::write(const std::vector<std::int16_t>& samples,
                                 lumaro::MonotonicTime enqueuedAt) {
  const lumaro::MonotonicTime startedAt = clock_.uptime();
  const auto length = static_cast<std::int64_t>(samples.size());
  {
    std::lock_guard lock(mutex_);
    queueMaxWaitMilliseconds_ =
        std::max(queueMaxWaitMilliseconds_, writerElapsedMilliseconds(enqueuedAt, startedAt));
    if (isFinished_ || !audioFile_) {
      rejectedSamples_ += length;
      return;
    }
  }
  if (samples.size() > maximumBatchLength) {
    fail(RecordingAssetStoreError::unsupportedFormat, samples.size());
    return;
  }
  std::vector<float> buffer(samples.size());
  std::transform(samples.begin(), samples.end(), buffer.begin(), floatSample);
  if (auto written = audioFile_->write(buffer); !written) {
    fail(written.error(), samples.size());
    return;
  }
  const lumaro::MonotonicTime endedAt = clock_.uptime();
  std::lock_guard lock(mutex_);
  writtenSamples_ += length;
  if (!firstWriteAt_) {
    firstWriteAt_ = endedAt;
  }
  lastWriteAt_ = endedAt;
  writeMaxMilliseconds_ =
      std::max(writeMaxMilliseconds_, writerElapsedMilliseconds(startedAt, endedAt));
}

void VoiceRecordingWriter::fail(const Error& error, std::size_t rejectedSamples) {
  std::unique_ptr<lumaro::platform::AudioFile> dropped;
  {
    std::lock_guard lock(mutex_);
    ++writeFailures_;
    rejectedSamples_ += static_cast<std::int64_t>(rejectedSamples);
    errorFields_ = logtext::errorFields(logError(error));
    isFinished_ = true;
    dropped = std::move(audioFile_);
  }
  // Dropping the file closes it, outside the lock.
}

void VoiceRecordingWriter::close(const std::function<void(bool)>& completion) {
  bool healthy = false;
  std::unique_ptr<lumaro::platform::AudioFile> file;
  {
    std::lock_guard lock(mutex_);
    finishAt_ = clock_.uptime();
    healthy = !isFinished_ && audioFile_ != nullptr;
    isFinished_ = true;
    file = std::move(audioFile_);
  }
  if (file) {
    // A close that fails leaves a file without its index, which players refuse: it counts as
    // a failed write, so the recording is not committed.
    if (auto closed = file->close(); !closed) {
      healthy = false;
      std::lock_guard lock(mutex_);
      ++writeFailures_;
      errorFields_ = logtext::errorFields(logError(Error(closed.error())));
    }
    file.reset();
  }
  if (completion) {
    completion(healthy);
  }
}

std::string VoiceRecordingWriter::diagnosticSummary() const {
  std::lock_guard lock(mutex_);
  std::string text;
  text += "audio_written_samples=" + std::to_string(writtenSamples_);
  text += " audio_written_ms=" + std::to_string(writtenSamples_ * 1000 / sampleRate);
  text += " writer_rejected_samples=" + std::to_string(rejectedSamples_);
  text += " writer_failures=" + std::to_string(writeFailures_);
  text += " writer_queue_max_wait_ms=" + std::to_string(queueMaxWaitMilliseconds_);
  text += " writer_max_write_ms=" + std::to_string(writeMaxMilliseconds_);
  text += " writer_first_write_uptime_ms=" + writerUptimeText(firstWriteAt_);
  text += " writer_last_write_uptime_ms=" + writerUptimeText(lastWriteAt_);
  text += " writer_finish_uptime_ms=" + writerUptimeText(finishAt_);
  text += " writer_basis=av_audio_file_write_returned ";
  text += errorFields_;
  return text;
}

}  // namespace kestrune
