#pragma once

// Writes the voice samples of one recording into an AAC file on a work queue of its own (made
// by the factory it is given, "Kestrune.voiceRecordingWriter") and keeps counters about the
// writing for the log. One writer per recording, shared: work on its queue holds it weakly, and a
// close in progress keeps it through its completion. append() and finish() only post work and
// return; any thread may call them. The file, the flag and the counters belong to the writer's
// queue.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Platform/audio_file/AudioFile.h"

namespace kestrune {

class VoiceRecordingWriter final : public std::enable_shared_from_this<VoiceRecordingWriter> {
 public:
  // unsupportedFormat when a batch cannot become a buffer; the audio file system's own errors.
  using Error = std::variant<RecordingAssetStoreError, lumaro::SystemError>;

  static constexpr std::string_view queueLabel = "Kestrune.voiceRecordingWriter";
  static constexpr int sampleRate = 16'000;
  // The file: AAC at 16 kHz, one channel, written from 32-bit float frames.
  static constexpr lumaro::platform::AudioFileSettings fileSettings{
      .format = lumaro::platform::AudioFileFormat::aacInMpeg4,
      .sampleRate = sampleRate,
      .channelCount = 1};
  // The largest batch one buffer takes.
  static constexpr std::size_t maximumBatchLength = 0xFFFF'FFFF;

  // Creates the file at the location, and then the writer's queue (queueLabel) with `queues`.
  // `files` and `clock` (whose uptime times the writing) outlive the writer.
  static lumaro::Expected<std::shared_ptr<VoiceRecordingWriter>, Error> create(
      const std::filesystem::path& url, lumaro::platform::AudioFileSystem& files,
      const lumaro::Clock& clock, const lumaro::WorkQueueFactory& queues);

  ~VoiceRecordingWriter();
  VoiceRecordingWriter(const VoiceRecordingWriter&) = delete;
  VoiceRecordingWriter& operator=(const VoiceRecordingWriter&) = delete;

  // Posts the batch of 16-bit samples for writing; an empty batch does nothing.
  void append(std::span<const std::int16_t> samples);
  // Posts the close after the batches already posted; the completion runs on the writer's queue
  // with true when the file was open and healthy until it was completed.
  void finish(std::function<void(bool)> completion);
  // Returns once the work posted before it has run; from the writer's queue, at once. Not from
  // another queue that the writer's work waits for.
  void waitForPostedWork();
  // The counters as one line of key=value fields; read after the close.
  std::string diagnosticSummary() const;

  // A 16-bit sample as the file's float: s / 32767, so -32768 is a little below -1.
  static float floatSample(std::int16_t sample) { return static_cast<float>(sample / 32767.0); }

 private:
  VoiceRecordingWriter(std::unique_ptr<lumaro::platform::AudioFile> file,
                       const lumaro::Clock& clock, std::unique_ptr<lumaro::WorkQueue> queue);

  void write(const std::vector<std::int16_t>& samples, lumaro::MonotonicTime enqueuedAt);
  // Counts a failed write or close and drops the file; later batches are rejected.
  void fail(const Error& error, std::size_t rejectedSamples);
  void close(const std::function<void(bool)>& completion);

  const lumaro::Clock& clock_;
  // Guards what follows: changed on the queue, the summary may be read from another thread.
  mutable std::mutex mutex_;
  std::unique_ptr<lumaro::platform::AudioFile> audioFile_;
  bool isFinished_ = false;
  std::int64_t queueMaxWaitMilliseconds_ = 0;
  std::int64_t writeMaxMilliseconds_ = 0;
  std::optional<lumaro::MonotonicTime> firstWriteAt_;
  std::optional<lumaro::MonotonicTime> lastWriteAt_;
  std::optional<lumaro::MonotonicTime> finishAt_;
  std::int64_t writtenSamples_ = 0;
  std::int64_t rejectedSamples_ = 0;
  std::int64_t writeFailures_ = 0;
  std::string errorFields_ = "error_domain=none error_code=0";
  // The destructor runs what is still posted (and finds the writer gone) before the members
  // above go.
  const std::unique_ptr<lumaro::WorkQueue> queue_;
};

// How a log line carries a writer's failure: its own in the recording store's domain, the
// audio file system's with their own domain and code.
lumaro::SystemError logError(const VoiceRecordingWriter::Error& error);

}  // namespace kestrune
