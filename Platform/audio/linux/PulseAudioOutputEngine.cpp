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

#include "Platform/audio/linux/PulseMainLoop.h"

namespace lumaro::platform {

namespace {

// How often the engine looks at the playback time for buffers that have played.
constexpr pa_usec_t kPlaybackCheckInterval = 10 * PA_USEC_PER_MSEC;
constexpr std::uint64_t kBytesPerSecond =
    static_cast<std::uint64_t>(kAudioOutputSampleRate) * sizeof(float);
// What the server keeps queued ahead of playback; voice arrives in batches of a few tens of ms.
constexpr std::uint32_t kTargetBufferBytes = kBytesPerSecond / 10;

AudioEngineStartError startError(int pulseError) {
  return {"pulseaudio", pulseError, pa_strerror(pulseError)};
}

struct QueuedBuffer {
  // Where its last sample ends, in bytes scheduled on the stream.
  std::uint64_t endByte = 0;
  std::function<void()> playedBack;
};

using MainLoopLock = PulseMainLoopLock;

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

// One engine with its stream. Every member below the loop is guarded by the loop's lock;
// libpulse's callbacks run on its thread with that lock held.
class PulseEngine final : public AudioOutputEngine {
 public:
  explicit PulseEngine(const PulseAudioOutputEngineFactory::Options& options)
      : timeout_(options.timeout) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) < 0) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
    if (loop_ == nullptr) {
      return;
    }
    MainLoopLock lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), options.clientName.c_str());
    if (context_ == nullptr) {
      return;
    }
    pa_context_set_state_callback(context_, &PulseEngine::onContextState, this);
    if (pa_context_connect(context_, options.server ? options.server->c_str() : nullptr,
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return;
    }
    waitUntil([this] {
      const pa_context_state_t state = pa_context_get_state(context_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (contextReady()) {
      playbackCheck_ = pa_context_rttime_new(context_, pa_rtclock_now() + kPlaybackCheckInterval,
                                             &PulseEngine::onPlaybackCheck, this);
    }
  }

  PulseEngine(const PulseEngine&) = delete;
  PulseEngine& operator=(const PulseEngine&) = delete;

  ~PulseEngine() override {
    if (loop_ == nullptr) {
      return;
    }
    {
      MainLoopLock lock(loop_);
      closeStream();
      if (playbackCheck_ != nullptr) {
        pa_threaded_mainloop_get_api(loop_)->time_free(playbackCheck_);
      }
      if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
      }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  // AudioOutputEngine

  bool hasOutputUnit() override {
    if (loop_ == nullptr) {
      return false;
    }
    MainLoopLock lock(loop_);
    return contextReady();
  }

  std::int32_t setCurrentDevice(AudioObjectId device) override {
    if (loop_ == nullptr) {
      return statusCode(AudioHardwareError::notRunning);
    }
    MainLoopLock lock(loop_);
    if (!contextReady()) {
      return statusCode(AudioHardwareError::notRunning);
    }
    // Sink n is device 2n + 1; even identifiers are sources, which cannot be played to.
    if (device % 2 == 0) {
      return statusCode(AudioHardwareError::badObject);
    }
    struct Lookup {
      pa_threaded_mainloop* loop;
      std::optional<std::string> name;
    } lookup{loop_, std::nullopt};
    const bool answered = complete(pa_context_get_sink_info_by_index(
        context_, (device - 1) / 2,
        [](pa_context*, const pa_sink_info* info, int, void* userdata) {
          auto* found = static_cast<Lookup*>(userdata);
          if (info != nullptr) {
            found->name = info->name;
          }
          pa_threaded_mainloop_signal(found->loop, 0);
        },
        &lookup));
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
    if (loop_ == nullptr) {
      return unexpected(statusCode(AudioHardwareError::notRunning));
    }
    MainLoopLock lock(loop_);
    if (!contextReady()) {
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

  Expected<void, AudioEngineStartError> start() override {
    if (loop_ == nullptr) {
      return unexpected(startError(PA_ERR_INTERNAL));
    }
    MainLoopLock lock(loop_);
    if (!contextReady()) {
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
    if (loop_ == nullptr) {
      return false;
    }
    MainLoopLock lock(loop_);
    return running_ && streamReady();
  }

  void stop() override {
    if (loop_ == nullptr) {
      return;
    }
    MainLoopLock lock(loop_);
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
    if (loop_ != nullptr) {
      MainLoopLock lock(loop_);
      if (running_ && streamReady() &&
          complete(pa_stream_cork(stream_, 0, &PulseEngine::onStreamSuccess, loop_))) {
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
    if (loop_ == nullptr) {
      return;
    }
    MainLoopLock lock(loop_);
    playing_ = playing_ && keepPlaying;
    if (running_ && !openStream(!playing_)) {
      running_ = false;
      playing_ = false;
      observers_.notify();
    }
  }

  bool isPlaying() {
    if (loop_ == nullptr) {
      return false;
    }
    MainLoopLock lock(loop_);
    return running_ && playing_;
  }

  void scheduleBuffer(std::vector<float> samples, std::function<void()> playedBack) {
    if (loop_ == nullptr) {
      return;
    }
    MainLoopLock lock(loop_);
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

  bool contextReady() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
  }
  bool streamReady() const {
    return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
  }

  // Waits until `done` holds or the time-out passes; the loop signals every change.
  template <class Done>
  bool waitUntil(const Done& done) {
    return waitForPulse(loop_, context_, timeout_, done);
  }

  // Runs one request to its end; false when it failed or did not end in time.
  bool complete(pa_operation* operation) {
    return operation != nullptr &&
           completePulseOperation(loop_, context_, timeout_, operation) == PA_OPERATION_DONE;
  }

  Expected<void, AudioEngineStartError> openStream(bool corked) {
    closeStream();
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE,
                                      static_cast<std::uint32_t>(kAudioOutputSampleRate), 1};
    stream_ = pa_stream_new(context_, "Voice", &sampleFormat, nullptr);
    if (stream_ == nullptr) {
      return unexpected(startError(pa_context_errno(context_)));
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
      const int error = pa_context_errno(context_);
      closeStream();
      return unexpected(startError(error));
    }
    waitUntil([this] {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!streamReady()) {
      const bool pending = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
      const int error = pending ? PA_ERR_TIMEOUT : pa_context_errno(context_);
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

  static void onContextState(pa_context*, void* userdata) {
    auto* self = static_cast<PulseEngine*>(userdata);
    pa_threaded_mainloop_signal(self->loop_, 0);
  }

  static void onStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseEngine*>(userdata);
    pa_threaded_mainloop_signal(self->loop_, 0);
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

  static void onStreamSuccess(pa_stream*, int, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
  }

  static void onPlaybackCheck(pa_mainloop_api*, pa_time_event* event, const struct timeval*,
                              void* userdata) {
    auto* self = static_cast<PulseEngine*>(userdata);
    self->checkPlayback();
    pa_context_rttime_restart(self->context_, event, pa_rtclock_now() + kPlaybackCheckInterval);
  }

  const Duration timeout_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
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
