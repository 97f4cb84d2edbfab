#include "Platform/audio/linux/PulseAudioOutputEngine.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "Platform/audio/linux/PulseConnection.h"

namespace lumaro::platform {

namespace {

// How often the engine looks at the playback time for buffers that have played.
constexpr pa_usec_t kPlaybackCheckInterval = 10 * PA_USEC_PER_MSEC;
constexpr std::uint64_t kBytesPerSecond =
    static_cast<std::uint64_t>(kAudioOutputSampleRate) * sizeof(float);
// What the server keeps queued ahead of playback; voice arrives in batches of a few tens of ms.
constexpr std::uint32_t kTargetBufferBytes = kBytesPerSecond / 10;

SystemError startError(int pulseError) {
  return {"pulseaudio", pulseError, pa_strerror(pulseError)};
}

struct QueuedBuffer {
  // Where its last sample ends, in bytes scheduled on the stream.
  std::uint64_t endByte = 0;
  std::function<void()> playedBack;
};

class PulseEngine;

// The engine's player: its calls are the engine's.
class PulsePlayer final : public AudioPlayerNode {
 public:
  explicit PulsePlayer(PulseEngine& engine) : engine_(engine) {}
  void play() override;
  void stop() override;
  void reset() override;
  bool isPlaying() override;
  void scheduleBuffer(std::vector<float> samples, std::function<void()> playedBack) override;

 private:
  PulseEngine& engine_;
};

// One engine with its connection and stream. Members below the connection are guarded by the
// loop's lock; libpulse's callbacks run on its thread with that lock held.
class PulseEngine final : public AudioOutputEngine {
 public:
  explicit PulseEngine(const PulseAudioOutputEngineFactory::Options& options)
      : connection_(options) {
    if (connection_.loop() == nullptr) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    if (connection_.ready()) {
      playbackCheck_ =
          pa_context_rttime_new(connection_.context(), pa_rtclock_now() + kPlaybackCheckInterval,
                                &PulseEngine::onPlaybackCheck, this);
    }
  }

  PulseEngine(const PulseEngine&) = delete;
  PulseEngine& operator=(const PulseEngine&) = delete;

  // Nothing of libpulse's reaches the engine once this returns: the stream's callbacks are
  // cleared and the playback check is freed with the loop locked, and the connection, which
  // outlives every other member, then ends the loop.
  ~PulseEngine() override {
    if (connection_.loop() == nullptr) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    closeStream();
    if (playbackCheck_ != nullptr) {
      pa_threaded_mainloop_get_api(connection_.loop())->time_free(playbackCheck_);
    }
  }

  // AudioOutputEngine

  bool hasOutputUnit() override {
    if (connection_.loop() == nullptr) {
      return false;
    }
    PulseMainLoopLock lock(connection_.loop());
    return connection_.ready();
  }

  std::int32_t setCurrentDevice(AudioObjectId device) override {
    if (connection_.loop() == nullptr) {
      return statusCode(AudioHardwareError::notRunning);
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready()) {
      return statusCode(AudioHardwareError::notRunning);
    }
    // Sink n is device 2n + 1; even identifiers are sources, which cannot be played to.
    if (device % 2 == 0) {
      return statusCode(AudioHardwareError::badObject);
    }
    struct Lookup {
      pa_threaded_mainloop* loop;
      std::optional<std::string> name;
    } lookup{connection_.loop(), std::nullopt};
    const bool answered = connection_.complete(PulseOperation(pa_context_get_sink_info_by_index(
        connection_.context(), (device - 1) / 2,
        [](pa_context*, const pa_sink_info* info, int, void* userdata) {
          auto* found = static_cast<Lookup*>(userdata);
          if (info != nullptr) {
            found->name = info->name;
          }
          pa_threaded_mainloop_signal(found->loop, 0);
        },
        &lookup)));
    if (!answered) {
      return statusCode(AudioHardwareError::notRunning);
    }
    if (!lookup.name) {
      return statusCode(AudioHardwareError::badObject);
    }
    sinkName_ = *lookup.name;
    return 0;
  }

  Expected<AudioObjectId, std::int32_t> currentDevice() override {
    if (connection_.loop() == nullptr) {
      return unexpected(statusCode(AudioHardwareError::notRunning));
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready()) {
      return unexpected(statusCode(AudioHardwareError::notRunning));
    }
    if (!streamReady()) {
      return AudioObjectId{0};
    }
    const std::uint32_t sink = pa_stream_get_device_index(stream_);
    if (sink == PA_INVALID_INDEX || sink > (UINT32_MAX - 1) / 2) {
      return AudioObjectId{0};
    }
    return AudioObjectId{2 * sink + 1};
  }

  void prepare() override {}

  Expected<void, SystemError> start() override {
    if (connection_.loop() == nullptr) {
      return unexpected(startError(PA_ERR_INTERNAL));
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready()) {
      return unexpected(startError(PA_ERR_CONNECTIONTERMINATED));
    }
    if (sinkName_.empty()) {
      return unexpected(startError(PA_ERR_NOENTITY));
    }
    if (auto opened = openStream(true); !opened) {
      return opened;
    }
    running_ = true;
    return {};
  }

  bool isRunning() override {
    if (connection_.loop() == nullptr) {
      return false;
    }
    PulseMainLoopLock lock(connection_.loop());
    return running_ && streamReady();
  }

  void stop() override {
    if (connection_.loop() == nullptr) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    running_ = false;
    playing_ = false;
    closeStream();
  }

  AudioPlayerNode& player() override { return player_; }

  Subscription observeConfigurationChanges(std::function<void()> observer) override {
    return observers_.add(std::move(observer));
  }

  // The player's calls.

  void play() {
    if (connection_.loop() != nullptr) {
      PulseMainLoopLock lock(connection_.loop());
      if (running_ && streamReady() &&
          connection_.complete(PulseOperation(
              pa_stream_cork(stream_, 0, &PulseEngine::onStreamSuccess, connection_.loop())))) {
        playing_ = true;
        writeWhatFits();
        return;
      }
    }
    throw AudioPlayerStartRefused("the playback stream is not open");
  }

  // Stopping and resetting open a fresh stream: what the old one held is dropped at once, and
  // the new stream's playback time starts again at its first byte.
  void stopPlayer(bool keepPlaying) {
    if (connection_.loop() == nullptr) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    playing_ = playing_ && keepPlaying;
    if (running_ && !openStream(!playing_)) {
      running_ = false;
      playing_ = false;
      observers_.notify();
    }
  }

  bool isPlaying() {
    if (connection_.loop() == nullptr) {
      return false;
    }
    PulseMainLoopLock lock(connection_.loop());
    return running_ && playing_;
  }

  void scheduleBuffer(std::vector<float> samples, std::function<void()> playedBack) {
    if (connection_.loop() == nullptr) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!streamReady()) {
      discarded_.push_back(std::move(playedBack));
      return;
    }
    // Written as the server asks for it, so that nothing overflows its buffer.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    unwritten_.insert(unwritten_.end(), bytes, bytes + samples.size() * sizeof(float));
    scheduled_ += samples.size() * sizeof(float);
    queued_.push_back({scheduled_, std::move(playedBack)});
    writeWhatFits();
  }

 private:
  // Every member function from here on runs with the loop's lock held.

  bool streamReady() const {
    return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
  }

  Expected<void, SystemError> openStream(bool corked) {
    closeStream();
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE,
                                      static_cast<std::uint32_t>(kAudioOutputSampleRate), 1};
    stream_ = pa_stream_new(connection_.context(), "Voice", &sampleFormat, nullptr);
    if (stream_ == nullptr) {
      return unexpected(startError(connection_.lastError()));
    }
    pa_stream_set_state_callback(stream_, &PulseEngine::onStreamState, this);
    pa_stream_set_moved_callback(stream_, &PulseEngine::onStreamChanged, this);
    pa_stream_set_suspended_callback(stream_, &PulseEngine::onStreamChanged, this);
    pa_stream_set_underflow_callback(
        stream_,
        [](pa_stream*, void* userdata) {
          auto* self = static_cast<PulseEngine*>(userdata);
          self->underflowAt_ = pa_rtclock_now();
          self->underflowBytes_ = self->written_;
        },
        this);
    pa_stream_set_write_callback(
        stream_,
        [](pa_stream*, std::size_t, void* userdata) {
          static_cast<PulseEngine*>(userdata)->writeWhatFits();
        },
        this);
    // A prebuffer of one sample: playback starts with the first sample written, also after the
    // stream ran dry between utterances; a larger one would hold back a short last batch.
    const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), kTargetBufferBytes,
                                    sizeof(float), static_cast<std::uint32_t>(-1),
                                    static_cast<std::uint32_t>(-1)};
    int flags =
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY;
    if (corked) {
      flags |= PA_STREAM_START_CORKED;
    }
    if (pa_stream_connect_playback(stream_, sinkName_.c_str(), &attributes,
                                   static_cast<pa_stream_flags_t>(flags), nullptr, nullptr) < 0) {
      const int error = connection_.lastError();
      closeStream();
      return unexpected(startError(error));
    }
    connection_.waitUntil([this] {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!streamReady()) {
      const bool pending = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
      const int error = pending ? PA_ERR_TIMEOUT : connection_.lastError();
      closeStream();
      return unexpected(startError(error));
    }
    return {};
  }

  // Drops the stream; what it still held is discarded and told so at the next check.
  void closeStream() {
    for (QueuedBuffer& buffer : queued_) {
      discarded_.push_back(std::move(buffer.playedBack));
    }
    queued_.clear();
    unwritten_.clear();
    written_ = 0;
    scheduled_ = 0;
    underflowAt_.reset();
    underflowBytes_ = 0;
    if (stream_ == nullptr) {
      return;
    }
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_moved_callback(stream_, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  // Writes as much of what waits as the server takes now.
  void writeWhatFits() {
    if (!streamReady() || unwritten_.empty()) {
      return;
    }
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable == static_cast<std::size_t>(-1) || writable == 0) {
      return;
    }
    // Whole samples only.
    const std::size_t bytes = std::min(writable, unwritten_.size()) / sizeof(float) * sizeof(float);
    if (bytes == 0) {
      return;
    }
    const std::vector<std::uint8_t> chunk(unwritten_.begin(),
                                          unwritten_.begin() + static_cast<std::ptrdiff_t>(bytes));
    if (pa_stream_write(stream_, chunk.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
      return;
    }
    unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(bytes));
    written_ += bytes;
    if (playing_) {
    }
  }

  // Hands over the buffers whose last sample the stream has played, and those discarded.
  void checkPlayback() {
    std::vector<std::function<void()>> ended = std::exchange(discarded_, {});
    if (streamReady() && !queued_.empty()) {
      const std::uint64_t playedBytes = playedBytesNow();
      while (!queued_.empty() && queued_.front().endByte <= playedBytes) {
        ended.push_back(std::move(queued_.front().playedBack));
        queued_.pop_front();
      }
    }
    for (const auto& playedBack : ended) {
      if (playedBack) {
        playedBack();
      }
    }
  }

  // How far the stream has played, in bytes. The playback time stops short of the end by the
  // sink's latency once the stream has run out of data, so what the stream had when it ran out
  // counts as played once that latency has passed.
  std::uint64_t playedBytesNow() const {
    pa_usec_t playedTime = 0;
    std::uint64_t played = 0;
    if (pa_stream_get_time(stream_, &playedTime) == 0) {
      played = playedTime * kBytesPerSecond / PA_USEC_PER_SEC;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (underflowAt_ && timing != nullptr &&
        pa_rtclock_now() >= *underflowAt_ + timing->sink_usec) {
      played = std::max(played, underflowBytes_);
    }
    return played;
  }

  static void onStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseEngine*>(userdata);
    PulseConnection::signal(self->connection_.loop());
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && self->running_) {
      // Its sink went away with nowhere to move to, or the server did.
      self->running_ = false;
      self->playing_ = false;
      self->observers_.notify();
    }
  }

  static void onStreamChanged(pa_stream*, void* userdata) {
    static_cast<PulseEngine*>(userdata)->observers_.notify();
  }

  static void onStreamSuccess(pa_stream*, int, void* loop) { PulseConnection::signal(loop); }

  static void onPlaybackCheck(pa_mainloop_api*, pa_time_event* event, const struct timeval*,
                              void* userdata) {
    auto* self = static_cast<PulseEngine*>(userdata);
    self->checkPlayback();
    pa_context_rttime_restart(self->connection_.context(), event,
                              pa_rtclock_now() + kPlaybackCheckInterval);
  }

  PulseConnection connection_;
  pa_time_event* playbackCheck_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::string sinkName_;
  bool running_ = false;
  bool playing_ = false;
  // Bytes written to the current stream, and bytes scheduled on it (written or waiting).
  std::uint64_t written_ = 0;
  std::uint64_t scheduled_ = 0;
  std::deque<std::uint8_t> unwritten_;
  // When the stream last ran out of data, and how much it had been given by then.
  std::optional<pa_usec_t> underflowAt_;
  std::uint64_t underflowBytes_ = 0;
  std::deque<QueuedBuffer> queued_;
  std::vector<std::function<void()>> discarded_;
  AudioConfigurationObservers observers_;
  PulsePlayer player_{*this};
};

void PulsePlayer::play() {
  engine_.play();
}
void PulsePlayer::stop() {
  engine_.stopPlayer(false);
}
void PulsePlayer::reset() {
  engine_.stopPlayer(true);
}
bool PulsePlayer::isPlaying() {
  return engine_.isPlaying();
}
void PulsePlayer::scheduleBuffer(std::vector<float> samples, std::function<void()> playedBack) {
  engine_.scheduleBuffer(std::move(samples), std::move(playedBack));
}

}  // namespace

PulseAudioOutputEngineFactory::PulseAudioOutputEngineFactory(Options options)
    : options_(std::move(options)) {}

std::unique_ptr<AudioOutputEngine> PulseAudioOutputEngineFactory::makeEngine() {
  return std::make_unique<PulseEngine>(options_);
}

}  // namespace lumaro::platform
