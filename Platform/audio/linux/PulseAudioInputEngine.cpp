#include "Platform/audio/linux/PulseAudioInputEngine.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/audio/linux/PulseConnection.h"

namespace lumaro::platform {

namespace {

// The size of the pieces the server sends, in frames: one tap buffer as the capture asks for.
constexpr std::size_t kFragmentFrames = 512;

SystemError inputStartError(int pulseError) {
  return {"pulseaudio", pulseError, pa_strerror(pulseError)};
}

// The format the engine delivers for a source: its rate and channels, float, non-interleaved.
AudioFormat formatOfSource(const PulseSourceInfo& source) {
  return AudioFormat{.sampleRate = static_cast<double>(source.sampleSpec.rate),
                     .channelCount = source.sampleSpec.channels,
                     .sampleType = AudioSampleType::float32,
                     .interleaved = false};
}

// One engine with its connection and stream. Members below the connection are guarded by the
// loop's lock; libpulse's callbacks run on its thread with that lock held.
class PulseInputEngine final : public AudioInputEngine {
 public:
  explicit PulseInputEngine(const PulseAudioInputEngineFactory::Options& options)
      : connection_(options) {}

  PulseInputEngine(const PulseInputEngine&) = delete;
  PulseInputEngine& operator=(const PulseInputEngine&) = delete;

  ~PulseInputEngine() override {
    if (connection_.loop() != nullptr) {
      PulseMainLoopLock lock(connection_.loop());
      closeStream();
    }
  }

  bool hasInputUnit() override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return false;
    }
    PulseMainLoopLock lock(connection_.loop());
    return connection_.ready();
  }

  // Connects a corked record stream to the device's source: nothing flows until start().
  std::int32_t setCurrentDevice(AudioObjectId device) override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return statusCode(AudioHardwareError::notRunning);
    }
    PulseMainLoopLock lock(connection_.loop());
    AudioHardwareError error = AudioHardwareError::unspecified;
    auto source = pulseSourceOfDevice(connection_, device, error);
    if (!source) {
      return statusCode(error);
    }
    closeStream();
    source_ = std::move(source);
    boundDevice_ = device;
    if (auto connected = openStream(true); !connected) {
      source_.reset();
      boundDevice_ = 0;
      return connected.error().code == PA_ERR_NOENTITY
                 ? statusCode(AudioHardwareError::badObject)
                 : statusCode(AudioHardwareError::unspecified);
    }
    return 0;
  }

  Expected<AudioObjectId, std::int32_t> currentDevice() override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return unexpected(statusCode(AudioHardwareError::notRunning));
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready()) {
      return unexpected(statusCode(AudioHardwareError::notRunning));
    }
    if (!stream_) {
      return boundDevice_;
    }
    if (!stream_.ready()) {
      return AudioObjectId{0};
    }
    // The stream may have been moved: ask which source it records from now.
    AudioHardwareError error = AudioHardwareError::unspecified;
    const auto source =
        pulseSourceByIndex(connection_, pa_stream_get_device_index(stream_.get()), error);
    if (!source) {
      return unexpected(statusCode(error));
    }
    return pulseDeviceIdOfSource(*source);
  }

  AudioFormat inputFormat(std::uint32_t bus) override {
    if (bus != 0 || connection_.loop() == nullptr || connection_.onLoopThread()) {
      return {};
    }
    PulseMainLoopLock lock(connection_.loop());
    return source_ ? formatOfSource(*source_) : AudioFormat{};
  }

  void installTap(std::uint32_t bus, std::uint32_t bufferSize, const AudioFormat& format,
                  AudioInputTapBlock block) override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      throw AudioInputTapRefused("the engine is not connected");
    }
    PulseMainLoopLock lock(connection_.loop());
    if (bus != 0 || bufferSize == 0 || bufferSize > AudioPCMBuffer::kMaximumFrameCapacity ||
        !source_ || format != formatOfSource(*source_) || tap_) {
      throw AudioInputTapRefused("the tap does not fit the input node");
    }
    tapBuffer_ = AudioPCMBuffer::make(format, bufferSize);
    if (!tapBuffer_) {
      throw AudioInputTapRefused("the tap's buffer cannot be made");
    }
    tapFormat_ = format;
    tapSize_ = bufferSize;
    tapFrames_ = 0;
    tap_ = std::move(block);
  }

  void removeTap(std::uint32_t bus) override {
    if (bus != 0 || connection_.loop() == nullptr || connection_.onLoopThread()) {
      return;
    }
    // The lock waits out a tap call under way on libpulse's thread.
    PulseMainLoopLock lock(connection_.loop());
    tap_ = nullptr;
    tapBuffer_.reset();
    tapFrames_ = 0;
  }

  void prepare() override {}

  // Uncorks the bound stream, connecting it again after a stop.
  Expected<void, SystemError> start() override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return unexpected(inputStartError(PA_ERR_INTERNAL));
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready()) {
      return unexpected(inputStartError(PA_ERR_CONNECTIONTERMINATED));
    }
    if (!source_) {
      return unexpected(inputStartError(PA_ERR_NOENTITY));
    }
    if (!stream_.ready()) {
      if (auto connected = openStream(false); !connected) {
        return connected;
      }
    } else if (pa_stream_is_corked(stream_.get()) == 1) {
      struct Uncork {
        pa_threaded_mainloop* loop;
        bool succeeded;
      } uncork{connection_.loop(), false};
      const bool answered = connection_.complete(PulseOperation(pa_stream_cork(
          stream_.get(), 0,
          [](pa_stream*, int success, void* userdata) {
            auto* answer = static_cast<Uncork*>(userdata);
            answer->succeeded = success != 0;
            pa_threaded_mainloop_signal(answer->loop, 0);
          },
          &uncork)));
      if (!answered || !uncork.succeeded) {
        return unexpected(inputStartError(connection_.lastError()));
      }
    }
    running_ = true;
    return {};
  }

  // Ends the stream: no record stream of ours stays on the server.
  void stop() override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    closeStream();
  }

  bool isRunning() override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return false;
    }
    PulseMainLoopLock lock(connection_.loop());
    return running_ && stream_.ready();
  }

  std::int32_t startDeviceHardware(AudioObjectId device) override {
    if (connection_.loop() == nullptr || connection_.onLoopThread()) {
      return statusCode(AudioHardwareError::notRunning);
    }
    PulseMainLoopLock lock(connection_.loop());
    AudioHardwareError error = AudioHardwareError::unspecified;
    const auto source = pulseSourceOfDevice(connection_, device, error);
    if (!source) {
      return statusCode(error);
    }
    struct Resume {
      pa_threaded_mainloop* loop;
      bool succeeded;
    } resume{connection_.loop(), false};
    PulseOperation operation(pa_context_suspend_source_by_index(
        connection_.context(), source->index, 0,
        [](pa_context*, int success, void* userdata) {
          auto* answer = static_cast<Resume*>(userdata);
          answer->succeeded = success != 0;
          pa_threaded_mainloop_signal(answer->loop, 0);
        },
        &resume));
    if (!connection_.complete(std::move(operation))) {
      return statusCode(connection_.ready() ? AudioHardwareError::unspecified
                                            : AudioHardwareError::notRunning);
    }
    return resume.succeeded ? 0 : statusCode(AudioHardwareError::illegalOperation);
  }

  Subscription observeConfigurationChanges(std::function<void()> observer) override {
    return observers_.add(std::move(observer));
  }

 private:
  // Every member function from here on runs with the loop's lock held.

  Expected<void, SystemError> openStream(bool corked) {
    closeStream();
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, source_->sampleSpec.rate,
                                      source_->sampleSpec.channels};
    pa_channel_map map = source_->channelMap;
    stream_ = PulseStream(pa_stream_new(connection_.context(), "Microphone", &sampleFormat,
                                        pa_channel_map_valid(&map) ? &map : nullptr));
    if (!stream_) {
      return unexpected(inputStartError(connection_.lastError()));
    }
    streamFrameBytes_ = pa_frame_size(&sampleFormat);
    pa_stream_set_state_callback(stream_.get(), &PulseInputEngine::onStreamState, this);
    pa_stream_set_read_callback(stream_.get(), &PulseInputEngine::onRead, this);
    pa_stream_set_moved_callback(stream_.get(), &PulseInputEngine::onStreamChanged, this);
    pa_stream_set_suspended_callback(stream_.get(), &PulseInputEngine::onStreamChanged, this);
    // Fragments of about one tap buffer, so buffers leave at the pace the device captures.
    const auto fragment = static_cast<std::uint32_t>(kFragmentFrames * streamFrameBytes_);
    const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                    static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                    fragment};
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | (corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_record(stream_.get(), source_->name.c_str(), &attributes, flags) < 0) {
      const int error = connection_.lastError();
      closeStream();
      return unexpected(inputStartError(error));
    }
    connection_.waitUntil([this] {
      const pa_stream_state_t state = pa_stream_get_state(stream_.get());
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!stream_.ready()) {
      const bool pending = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_.get()));
      const int error = pending ? PA_ERR_TIMEOUT : connection_.lastError();
      closeStream();
      return unexpected(inputStartError(error));
    }
    return {};
  }

  // Leaves no record stream of ours on the server: waits for the server to end it.
  void closeStream() {
    running_ = false;
    tapFrames_ = 0;
    closePulseStream(connection_, stream_);
  }

  // Cuts what the stream captured into tap buffers of the tap's size.
  void takeCaptured() {
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (stream_ && pa_stream_readable_size(stream_.get()) > 0) {
      if (pa_stream_peek(stream_.get(), &data, &bytes) < 0 || bytes == 0) {
        return;
      }
      // A hole (no data) is a gap in the capture: it is heard as silence.
      const std::size_t frames = bytes / streamFrameBytes_;
      for (std::size_t frame = 0; frame < frames; ++frame) {
        appendFrame(data == nullptr
                        ? nullptr
                        : static_cast<const std::uint8_t*>(data) + frame * streamFrameBytes_);
      }
      pa_stream_drop(stream_.get());
    }
  }

  void appendFrame(const std::uint8_t* frame) {
    if (!tap_ || !tapBuffer_) {
      return;
    }
    const std::uint32_t channels = tapFormat_.channelCount;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
      float sample = 0;
      if (frame != nullptr) {
        std::memcpy(&sample, frame + channel * sizeof(float), sizeof(float));
      }
      tapBuffer_->floatChannelData(channel)[tapFrames_] = sample;
    }
    if (++tapFrames_ == tapSize_) {
      tapBuffer_->setFrameLength(tapSize_);
      tap_(*tapBuffer_);
      tapFrames_ = 0;
    }
  }

  static void onRead(pa_stream*, std::size_t, void* userdata) {
    static_cast<PulseInputEngine*>(userdata)->takeCaptured();
  }

  static void onStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseInputEngine*>(userdata);
    pa_threaded_mainloop_signal(self->connection_.loop(), 0);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      // Its source went away with nowhere to move to, or the server did.
      self->observers_.notify();
    }
  }

  static void onStreamChanged(pa_stream*, void* userdata) {
    static_cast<PulseInputEngine*>(userdata)->observers_.notify();
  }

  PulseConnection connection_;
  std::optional<PulseSourceInfo> source_;
  AudioObjectId boundDevice_ = 0;
  PulseStream stream_;
  // Set by start(), cleared when the stream is closed.
  bool running_ = false;
  std::size_t streamFrameBytes_ = 0;
  AudioInputTapBlock tap_;
  AudioFormat tapFormat_;
  std::uint32_t tapSize_ = 0;
  std::uint32_t tapFrames_ = 0;
  std::unique_ptr<AudioPCMBuffer> tapBuffer_;
  AudioConfigurationObservers observers_;
};

}  // namespace

PulseAudioInputEngineFactory::PulseAudioInputEngineFactory(Options options)
    : options_(std::move(options)) {}

std::unique_ptr<AudioInputEngine> PulseAudioInputEngineFactory::makeEngine() {
  return std::make_unique<PulseInputEngine>(options_);
}

}  // namespace lumaro::platform
