#include "Platform/audio/linux/PulseAudioCaptureSystem.h"

#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <mutex>
#include <utility>

#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseConnection.h"

namespace lumaro::platform {

namespace {

constexpr const char* kCaptureErrorDomain = "pulseaudio";
// How much the server sends at a time: 20 ms, as a voice source delivers.
constexpr pa_usec_t kCaptureFragment = 20 * PA_USEC_PER_MSEC;

// The stream format of the output's settings; absent when the server has none like it.
std::optional<pa_sample_spec> sampleSpecOf(const AudioDataOutputSettings& settings) {
  if (!(settings.sampleRate > 0) || settings.sampleRate > PA_RATE_MAX || settings.channels == 0 ||
      settings.channels > PA_CHANNELS_MAX || (settings.isNonInterleaved && settings.channels > 1)) {
    return std::nullopt;
  }
  pa_sample_format_t format = PA_SAMPLE_INVALID;
  if (settings.isFloat && settings.bitDepth == 32) {
    format = settings.isBigEndian ? PA_SAMPLE_FLOAT32BE : PA_SAMPLE_FLOAT32LE;
  } else if (!settings.isFloat && settings.bitDepth == 16) {
    format = settings.isBigEndian ? PA_SAMPLE_S16BE : PA_SAMPLE_S16LE;
  } else if (!settings.isFloat && settings.bitDepth == 32) {
    format = settings.isBigEndian ? PA_SAMPLE_S32BE : PA_SAMPLE_S32LE;
  } else {
    return std::nullopt;
  }
  const auto rate = static_cast<std::uint32_t>(settings.sampleRate);
  if (static_cast<double>(rate) != settings.sampleRate) {
    return std::nullopt;
  }
  return pa_sample_spec{format, rate, static_cast<std::uint8_t>(settings.channels)};
}

class PulseDeviceInput final : public AudioCaptureDeviceInput {
 public:
  PulseDeviceInput(AudioCaptureDevice device, std::string source)
      : device_(std::move(device)), source_(std::move(source)) {}
  const AudioCaptureDevice& device() const override { return device_; }
  const std::string& source() const { return source_; }

 private:
  AudioCaptureDevice device_;
  std::string source_;
};

// The output's delegate and its queue, shared with the work handed to that queue, which calls
// the delegate only if it is still the one installed.
struct PulseDelegateSlot {
  std::mutex mutex;
  AudioSampleBufferDelegate delegate;
  WorkQueue* queue = nullptr;
  std::uint64_t generation = 0;
};

class PulseDataOutput final : public AudioDataOutput {
 public:
  explicit PulseDataOutput(const AudioDataOutputSettings& settings) : settings_(settings) {}

  const AudioDataOutputSettings& settings() const override { return settings_; }

  void setSampleBufferDelegate(AudioSampleBufferDelegate delegate, WorkQueue* queue) override {
    std::lock_guard lock(slot_->mutex);
    ++slot_->generation;
    slot_->delegate = queue != nullptr ? std::move(delegate) : nullptr;
    slot_->queue = slot_->delegate ? queue : nullptr;
  }

  // Hands the buffer to the delegate on its queue. Any thread.
  void hand(AudioSampleBuffer buffer) {
    std::lock_guard lock(slot_->mutex);
    if (!slot_->delegate) {
      return;
    }
    slot_->queue->post([slot = slot_, generation = slot_->generation, buffer = std::move(buffer)] {
      AudioSampleBufferDelegate delegate;
      {
        std::lock_guard inner(slot->mutex);
        if (slot->generation != generation) {
          return;
        }
        delegate = slot->delegate;
      }
      if (delegate) {
        delegate(buffer);
      }
    });
  }

 private:
  AudioDataOutputSettings settings_;
  std::shared_ptr<PulseDelegateSlot> slot_ = std::make_shared<PulseDelegateSlot>();
};

// One session with its connection and record stream. Members below the connection are guarded
// by the loop's lock; libpulse's callbacks run on its thread with that lock held.
class PulseCaptureSession final : public AudioCaptureSession {
 public:
  PulseCaptureSession(const PulseAudioCaptureSystem::Options& options, PulseAudioHardware& hardware)
      : hardware_(hardware), connection_(options) {}

  PulseCaptureSession(const PulseCaptureSession&) = delete;
  PulseCaptureSession& operator=(const PulseCaptureSession&) = delete;

  ~PulseCaptureSession() override {
    if (usable()) {
      PulseMainLoopLock lock(connection_.loop());
      closePulseStream(connection_, stream_);
    }
  }

  void beginConfiguration() override {}
  void commitConfiguration() override {}

  Expected<std::unique_ptr<AudioCaptureDeviceInput>, SystemError> makeDeviceInput(
      const AudioCaptureDevice& device) override {
    const auto id = pulseCaptureDeviceId(hardware_, device.uniqueID);
    if (!id) {
      return unexpected(SystemError{kCaptureErrorDomain, id.error()});
    }
    if (!usable()) {
      return unexpected(SystemError{kCaptureErrorDomain, PA_ERR_CONNECTIONREFUSED});
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready()) {
      return unexpected(SystemError{kCaptureErrorDomain, connection_.lastError()});
    }
    AudioHardwareError error = AudioHardwareError::unspecified;
    const auto source = pulseSourceOfDevice(connection_, *id, error);
    if (!source) {
      return unexpected(SystemError{kCaptureErrorDomain, error == AudioHardwareError::badObject
                                                             ? PA_ERR_NOENTITY
                                                             : connection_.lastError()});
    }
    return std::unique_ptr<AudioCaptureDeviceInput>(
        std::make_unique<PulseDeviceInput>(device, source->name));
  }

  bool canAddInput(const AudioCaptureDeviceInput& input) override {
    return input_ == nullptr && dynamic_cast<const PulseDeviceInput*>(&input) != nullptr;
  }

  void addInput(std::unique_ptr<AudioCaptureDeviceInput> input) override {
    if (input_ == nullptr && dynamic_cast<PulseDeviceInput*>(input.get()) != nullptr) {
      input_.reset(static_cast<PulseDeviceInput*>(input.release()));
    }
  }

  std::unique_ptr<AudioDataOutput> makeAudioDataOutput(
      const AudioDataOutputSettings& settings) override {
    return std::make_unique<PulseDataOutput>(settings);
  }

  bool canAddOutput(const AudioDataOutput& output) override {
    const auto* ours = dynamic_cast<const PulseDataOutput*>(&output);
    return output_ == nullptr && ours != nullptr && sampleSpecOf(ours->settings()).has_value();
  }

  AudioDataOutput& addOutput(std::unique_ptr<AudioDataOutput> output) override {
    // A caller that skipped canAddOutput still gets its output back, but the session keeps its
    // first output.
    extraOutputs_.push_back(std::move(output));
    if (output_ == nullptr) {
      if (auto* ours = dynamic_cast<PulseDataOutput*>(extraOutputs_.back().get())) {
        output_ = ours;
      }
    }
    return *extraOutputs_.back();
  }

  void startRunning() override {
    if (!usable() || input_ == nullptr || output_ == nullptr) {
      return;
    }
    const auto sampleFormat = sampleSpecOf(output_->settings());
    if (!sampleFormat) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    if (!connection_.ready() || stream_.ready()) {
      return;
    }
    closePulseStream(connection_, stream_);
    stream_ =
        PulseStream(pa_stream_new(connection_.context(), "Microphone", &*sampleFormat, nullptr));
    if (!stream_) {
      return;
    }
    frameBytes_ = pa_frame_size(&*sampleFormat);
    description_ = AudioStreamDescription{
        .linearPCM = true,
        .channelsPerFrame = sampleFormat->channels,
        .bitsPerChannel = static_cast<std::uint32_t>(pa_sample_size(&*sampleFormat) * 8),
        .isFloat = output_->settings().isFloat};
    pa_stream_set_state_callback(
        stream_.get(), [](pa_stream*, void* loop) { PulseConnection::signal(loop); },
        connection_.loop());
    pa_stream_set_read_callback(
        stream_.get(),
        [](pa_stream*, std::size_t, void* userdata) {
          static_cast<PulseCaptureSession*>(userdata)->takeCaptured();
        },
        this);
    const pa_buffer_attr attributes{
        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
        static_cast<std::uint32_t>(pa_usec_to_bytes(kCaptureFragment, &*sampleFormat))};
    if (pa_stream_connect_record(stream_.get(), input_->source().c_str(), &attributes,
                                 PA_STREAM_ADJUST_LATENCY) < 0) {
      closePulseStream(connection_, stream_);
      return;
    }
    connection_.waitUntil([this] {
      const pa_stream_state_t state = pa_stream_get_state(stream_.get());
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!stream_.ready()) {
      closePulseStream(connection_, stream_);
    }
  }

  bool isRunning() override {
    if (!usable()) {
      return false;
    }
    PulseMainLoopLock lock(connection_.loop());
    return stream_.ready();
  }

  void stopRunning() override {
    if (!usable()) {
      return;
    }
    PulseMainLoopLock lock(connection_.loop());
    closePulseStream(connection_, stream_);
  }

  // The device identifier of the capture device with that unique id, or libpulse's error.
  static Expected<AudioObjectId, std::int64_t> pulseCaptureDeviceId(PulseAudioHardware& hardware,
                                                                    const std::string& uniqueID) {
    const auto devices = hardware.devices();
    if (!devices) {
      return unexpected(std::int64_t{PA_ERR_CONNECTIONREFUSED});
    }
    for (AudioObjectId id : *devices) {
      const auto channels = hardware.streamChannelCounts(id, AudioScope::input);
      if (channels && !channels->empty() && hardware.deviceUID(id) == uniqueID) {
        return id;
      }
    }
    return unexpected(std::int64_t{PA_ERR_NOENTITY});
  }

 private:
  bool usable() const { return connection_.loop() != nullptr && !connection_.onLoopThread(); }

  // Hands each piece the server sent to the output's delegate. Lock held, libpulse's thread.
  void takeCaptured() {
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (stream_ && pa_stream_readable_size(stream_.get()) > 0) {
      if (pa_stream_peek(stream_.get(), &data, &bytes) < 0 || bytes == 0) {
        return;
      }
      const std::size_t whole = bytes / frameBytes_ * frameBytes_;
      if (whole > 0 && output_ != nullptr) {
        AudioSampleBuffer buffer;
        buffer.sampleCount = static_cast<std::int64_t>(whole / frameBytes_);
        buffer.formatDescription = description_;
        // A hole (no data) is a gap in the capture: it is heard as silence.
        std::vector<std::uint8_t> copied(whole, 0);
        if (data != nullptr) {
          const auto* from = static_cast<const std::uint8_t*>(data);
          copied.assign(from, from + whole);
        }
        buffer.bufferList = std::vector<AudioSampleBufferData>{{std::move(copied)}};
        output_->hand(std::move(buffer));
      }
      pa_stream_drop(stream_.get());
    }
  }

  PulseAudioHardware& hardware_;
  PulseConnection connection_;
  std::unique_ptr<PulseDeviceInput> input_;
  // Outputs added; the first of ours is the one that delivers.
  std::vector<std::unique_ptr<AudioDataOutput>> extraOutputs_;
  PulseDataOutput* output_ = nullptr;
  PulseStream stream_;
  std::size_t frameBytes_ = 1;
  AudioStreamDescription description_;
};

}  // namespace

PulseAudioCaptureSystem::PulseAudioCaptureSystem(PulseAudioHardware& hardware, Options options)
    : hardware_(hardware), options_(std::move(options)) {}

PulseAudioCaptureSystem::~PulseAudioCaptureSystem() = default;

std::vector<AudioCaptureDevice> PulseAudioCaptureSystem::audioCaptureDevices() {
  std::vector<AudioCaptureDevice> result;
  const auto devices = hardware_.devices();
  if (!devices) {
    return result;
  }
  for (AudioObjectId id : *devices) {
    const auto channels = hardware_.streamChannelCounts(id, AudioScope::input);
    if (!channels || channels->empty()) {
      continue;
    }
    auto uid = hardware_.deviceUID(id);
    auto name = hardware_.deviceName(id);
    if (uid && name) {
      result.push_back({std::move(*uid), std::move(*name)});
    }
  }
  return result;
}

std::unique_ptr<AudioCaptureSession> PulseAudioCaptureSystem::makeSession() {
  return std::make_unique<PulseCaptureSession>(options_, hardware_);
}

}  // namespace lumaro::platform
