#include "Platform/audio_file/linux/FfmpegAudioPlayers.h"

#include <pulse/def.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/audio/AudioPCMBuffer.h"
#include "Platform/audio/AudioSampleConverter.h"
#include "Platform/audio/linux/PulseConnection.h"
#include "Platform/audio_file/linux/FfmpegHandles.h"

namespace lumaro::platform {

namespace {

// Closes the demuxer's file and frees the demuxer.
struct FfmpegInputDeleter {
  void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
using FfmpegInput = std::unique_ptr<AVFormatContext, FfmpegInputDeleter>;

// What the server keeps queued ahead of playback: what a pause or a stop cuts short.
constexpr pa_usec_t kPlayerQueuedMicroseconds = 200 * PA_USEC_PER_MSEC;
// Spare room of a converted buffer beyond the decoded frame it is made for.
constexpr std::uint32_t kConvertedSpareFrames = 256;

AudioFileError unplayableFile(int code, const std::string& what) {
  return {.reason = AudioFileError::Reason::unreadable, .detail = ffmpegFailure(code, what)};
}

// The converter's format of decoded samples of FFmpeg's sample format; none for the formats it
// does not take.
std::optional<AudioFormat> decodedFormat(AVSampleFormat format, int sampleRate, int channels) {
  AudioFormat decoded{.sampleRate = static_cast<double>(sampleRate),
                      .channelCount = static_cast<std::uint32_t>(channels)};
  switch (format) {
    case AV_SAMPLE_FMT_FLTP:
      break;
    case AV_SAMPLE_FMT_FLT:
      decoded.interleaved = true;
      break;
    case AV_SAMPLE_FMT_S16P:
      decoded.sampleType = AudioSampleType::int16;
      break;
    case AV_SAMPLE_FMT_S16:
      decoded.sampleType = AudioSampleType::int16;
      decoded.interleaved = true;
      break;
    default:
      return std::nullopt;
  }
  return decoded;
}

// The file's audio stream decoded frame by frame into interleaved float samples at the file's
// own rate and channels. Move-only; one thread at a time.
class FfmpegAudioDecoder {
 public:
  enum class Step {
    // Samples were added; more may follow.
    samples,
    // The file has ended; the last samples were added.
    end,
    // Reading or decoding failed.
    failed,
  };

  static Expected<FfmpegAudioDecoder, AudioFileError> open(const std::filesystem::path& location) {
    // Only the MPEG-4 demuxer: no other format is probed, whatever the file holds.
    const AVInputFormat* mpeg4 = av_find_input_format("mp4");
    if (mpeg4 == nullptr) {
      return unexpected(unplayableFile(AVERROR_DEMUXER_NOT_FOUND, "demuxer"));
    }
    FfmpegAudioDecoder decoder;
    AVFormatContext* input = nullptr;
    // FFmpeg frees the context itself when opening fails.
    if (const int code = avformat_open_input(&input, location.c_str(), mpeg4, nullptr); code < 0) {
      return unexpected(AudioFileError{.reason = code == AVERROR(ENOENT)
                                                     ? AudioFileError::Reason::missing
                                                     : AudioFileError::Reason::unreadable,
                                       .detail = ffmpegFailure(code, location.string())});
    }
    decoder.input_.reset(input);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0) {
      return unexpected(unplayableFile(stream, "audio stream"));
    }
    decoder.streamIndex_ = stream;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
      if (static_cast<int>(index) != stream) {
        input->streams[index]->discard = AVDISCARD_ALL;
      }
    }
    decoder.codec_.reset(avcodec_alloc_context3(codec));
    decoder.packet_.reset(av_packet_alloc());
    decoder.frame_.reset(av_frame_alloc());
    if (!decoder.codec_ || !decoder.packet_ || !decoder.frame_) {
      return unexpected(unplayableFile(AVERROR(ENOMEM), "decoder"));
    }
    const AVStream& audio = *input->streams[stream];
    if (const int code = avcodec_parameters_to_context(decoder.codec_.get(), audio.codecpar);
        code < 0) {
      return unexpected(unplayableFile(code, "decoder"));
    }
    if (const int code = avcodec_open2(decoder.codec_.get(), codec, nullptr); code < 0) {
      return unexpected(unplayableFile(code, "decoder"));
    }
    const AVCodecContext& opened = *decoder.codec_;
    const int channels = opened.ch_layout.nb_channels;
    if (opened.sample_rate <= 0 || channels <= 0) {
      return unexpected(unplayableFile(AVERROR_INVALIDDATA, "audio format"));
    }
    const std::optional<AudioFormat> decoded =
        decodedFormat(opened.sample_fmt, opened.sample_rate, channels);
    if (!decoded) {
      return unexpected(unplayableFile(AVERROR_PATCHWELCOME, "sample format"));
    }
    decoder.decoded_ = *decoded;
    decoder.played_ = AudioFormat{.sampleRate = decoded->sampleRate,
                                  .channelCount = decoded->channelCount,
                                  .sampleType = AudioSampleType::float32,
                                  .interleaved = true};
    decoder.converter_ = AudioSampleConverter::make(decoder.decoded_, decoder.played_);
    if (!decoder.converter_) {
      return unexpected(unplayableFile(AVERROR(EINVAL), "sample converter"));
    }
    if (audio.duration != AV_NOPTS_VALUE && audio.duration > 0) {
      decoder.duration_ =
          fromSeconds(static_cast<double>(audio.duration) * av_q2d(audio.time_base));
    } else if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
      decoder.duration_ = fromSeconds(static_cast<double>(input->duration) / AV_TIME_BASE);
    }
    return decoder;
  }

  FfmpegAudioDecoder(FfmpegAudioDecoder&&) noexcept = default;
  FfmpegAudioDecoder& operator=(FfmpegAudioDecoder&&) noexcept = default;
  FfmpegAudioDecoder(const FfmpegAudioDecoder&) = delete;
  FfmpegAudioDecoder& operator=(const FfmpegAudioDecoder&) = delete;
  ~FfmpegAudioDecoder() = default;

  // The container's length of the stream.
  Duration duration() const { return duration_; }
  // Interleaved 32-bit float at the decoded rate and channels.
  const AudioFormat& playedFormat() const { return played_; }

  // Decodes on until samples come, the file ends or decoding fails; appends the samples.
  Step next(std::vector<float>& samples) {
    while (true) {
      int code = avcodec_receive_frame(codec_.get(), frame_.get());
      if (code == 0) {
        const bool converted = convertFrame(*frame_, samples);
        av_frame_unref(frame_.get());
        return converted ? Step::samples : Step::failed;
      }
      if (code == AVERROR_EOF) {
        return flushConverter(samples) ? Step::end : Step::failed;
      }
      if (code != AVERROR(EAGAIN) || draining_) {
        return Step::failed;
      }
      code = av_read_frame(input_.get(), packet_.get());
      if (code == AVERROR_EOF) {
        draining_ = true;
        if (avcodec_send_packet(codec_.get(), nullptr) < 0) {
          return Step::failed;
        }
        continue;
      }
      if (code < 0) {
        return Step::failed;
      }
      if (packet_->stream_index == streamIndex_) {
        code = avcodec_send_packet(codec_.get(), packet_.get());
      }
      av_packet_unref(packet_.get());
      if (code < 0) {
        return Step::failed;
      }
    }
  }

 private:
  FfmpegAudioDecoder() = default;

  bool convertFrame(const AVFrame& frame, std::vector<float>& samples) {
    if (frame.nb_samples <= 0) {
      return true;
    }
    // A stream whose format changes on the way is not played.
    if (decodedFormat(static_cast<AVSampleFormat>(frame.format), frame.sample_rate,
                      frame.ch_layout.nb_channels) != decoded_) {
      return false;
    }
    const auto count = static_cast<std::uint32_t>(frame.nb_samples);
    if (!decodedBuffer_ || decodedBuffer_->frameCapacity() < count) {
      decodedBuffer_ = AudioPCMBuffer::make(decoded_, count);
      if (!decodedBuffer_) {
        return false;
      }
    }
    std::vector<AudioBufferEntry>& buffers = decodedBuffer_->bufferList();
    const std::size_t bytes = std::size_t{count} * decoded_.bytesPerFrame();
    for (std::size_t index = 0; index < buffers.size(); ++index) {
      std::memcpy(buffers[index].data, frame.extended_data[index], bytes);
    }
    decodedBuffer_->setFrameLength(count);
    bool given = false;
    return runConverter(
        [this, &given](AudioConverterInputStatus& status) -> const AudioPCMBuffer* {
          if (given) {
            status = AudioConverterInputStatus::noDataNow;
            return nullptr;
          }
          given = true;
          status = AudioConverterInputStatus::haveData;
          return decodedBuffer_.get();
        },
        count, samples);
  }

  bool flushConverter(std::vector<float>& samples) {
    return runConverter(
        [](AudioConverterInputStatus& status) -> const AudioPCMBuffer* {
          status = AudioConverterInputStatus::endOfStream;
          return nullptr;
        },
        0, samples);
  }

  bool runConverter(const AudioConverterInputProvider& provider, std::uint32_t frames,
                    std::vector<float>& samples) {
    const std::uint32_t capacity = frames + kConvertedSpareFrames;
    if (!convertedBuffer_ || convertedBuffer_->frameCapacity() < capacity) {
      convertedBuffer_ = AudioPCMBuffer::make(played_, capacity);
      if (!convertedBuffer_) {
        return false;
      }
    }
    while (true) {
      std::optional<AudioConverterError> error;
      const AudioConverterOutputStatus status =
          converter_->convert(*convertedBuffer_, error, provider);
      if (status == AudioConverterOutputStatus::error) {
        return false;
      }
      const auto* converted =
          reinterpret_cast<const float*>(convertedBuffer_->bufferList()[0].data);
      samples.insert(
          samples.end(), converted,
          converted + std::size_t{convertedBuffer_->frameLength()} * played_.channelCount);
      if (status != AudioConverterOutputStatus::haveData) {
        return true;
      }
    }
  }

  FfmpegInput input_;
  FfmpegCodecContext codec_;
  FfmpegPacket packet_;
  FfmpegFrame frame_;
  int streamIndex_ = -1;
  // The decoder was told the file has ended.
  bool draining_ = false;
  Duration duration_{};
  AudioFormat decoded_;
  AudioFormat played_;
  std::unique_ptr<AudioSampleConverter> converter_;
  std::unique_ptr<AudioPCMBuffer> decodedBuffer_;
  std::unique_ptr<AudioPCMBuffer> convertedBuffer_;
};

void signalPulseLoop(pa_stream*, void* loop) {
  PulseConnection::signal(loop);
}

// One file played on its own connection and stream. The members below the connection are
// guarded by the loop's lock; the decoder belongs to the decoding thread once it runs.
class FfmpegAudioPlayer final : public AudioPlayer {
 public:
  FfmpegAudioPlayer(FfmpegAudioDecoder decoder, PulseServerOptions server)
      : decoder_(std::move(decoder)),
        format_(decoder_.playedFormat()),
        duration_(decoder_.duration()),
        server_(std::move(server)) {}
  FfmpegAudioPlayer(const FfmpegAudioPlayer&) = delete;
  FfmpegAudioPlayer& operator=(const FfmpegAudioPlayer&) = delete;
  ~FfmpegAudioPlayer() override { halt(); }

  bool prepareToPlay() override { return start(); }
  Duration duration() const override { return duration_; }
  int channelCount() const override { return static_cast<int>(format_.channelCount); }
  double sampleRate() const override { return format_.sampleRate; }
  bool play() override { return start() && cork(false); }
  void pause() override { (void)cork(true); }
  void stop() override { halt(); }
  void setFinishedHandler(FinishedHandler handler) override {
    const std::lock_guard lock(handlerMutex_);
    finished_ = std::move(handler);
  }

 private:
  // Connects, opens the stream corked and starts decoding into it, once; whether the stream is
  // open and the play has not ended.
  bool start() {
    if (halted_) {
      return false;
    }
    if (decoding_.joinable()) {
      const PulseMainLoopLock lock(connection_->loop());
      return stream_.ready() && !ended_;
    }
    // A connection that failed before is made again.
    connection_ = std::make_unique<PulseConnection>(server_);
    pa_threaded_mainloop* loop = connection_->loop();
    if (loop == nullptr) {
      return false;
    }
    const PulseMainLoopLock lock(loop);
    if (!connection_->ready()) {
      return false;
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE,
                                      static_cast<std::uint32_t>(format_.sampleRate),
                                      static_cast<std::uint8_t>(format_.channelCount)};
    if (format_.channelCount > PA_CHANNELS_MAX || pa_sample_spec_valid(&sampleFormat) == 0) {
      return false;
    }
    stream_ =
        PulseStream(pa_stream_new(connection_->context(), "Recording", &sampleFormat, nullptr));
    if (!stream_) {
      return false;
    }
    pa_stream_set_state_callback(stream_.get(), &signalPulseLoop, loop);
    pa_stream_set_write_callback(
        stream_.get(), [](pa_stream*, std::size_t, void* loop) { PulseConnection::signal(loop); },
        loop);
    const auto frameBytes = static_cast<std::uint32_t>(pa_frame_size(&sampleFormat));
    // A prebuffer of one frame: a resumed stream plays at once, also the short end of a file.
    const pa_buffer_attr attributes{
        static_cast<std::uint32_t>(-1),
        static_cast<std::uint32_t>(pa_usec_to_bytes(kPlayerQueuedMicroseconds, &sampleFormat)),
        frameBytes, static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)};
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_.get(), nullptr, &attributes, flags, nullptr, nullptr) <
        0) {
      stream_.reset();
      return false;
    }
    pa_stream* stream = stream_.get();
    connection_->waitUntil([stream] {
      const pa_stream_state_t state = pa_stream_get_state(stream);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!stream_.ready()) {
      closePulseStream(*connection_, stream_);
      return false;
    }
    decoding_ = std::thread([this, loop, frameBytes] { decode(loop, frameBytes); });
    return true;
  }

  bool cork(bool corked) {
    if (!connection_ || connection_->loop() == nullptr) {
      return false;
    }
    const PulseMainLoopLock lock(connection_->loop());
    if (!stream_.ready() || ended_ || stopping_) {
      return false;
    }
    return connection_->complete(PulseOperation(pa_stream_cork(
        stream_.get(), corked ? 1 : 0,
        [](pa_stream*, int, void* loop) { PulseConnection::signal(loop); }, connection_->loop())));
  }

  // Ends the decoding thread (or lets it go when called from it, from the finished handler) and
  // closes the stream.
  void halt() {
    if (std::exchange(halted_, true)) {
      return;
    }
    pa_threaded_mainloop* loop = connection_ ? connection_->loop() : nullptr;
    if (loop != nullptr) {
      const PulseMainLoopLock lock(loop);
      stopping_ = true;
      PulseConnection::signal(loop);
    }
    if (decoding_.joinable()) {
      if (decoding_.get_id() == std::this_thread::get_id()) {
        decoding_.detach();
      } else {
        decoding_.join();
      }
    }
    if (loop != nullptr) {
      const PulseMainLoopLock lock(loop);
      closePulseStream(*connection_, stream_);
    }
  }

  // The decoding thread: decodes and writes as the server takes it, waits for the stream to play
  // out and reports the end. Touches nothing of the player once it calls the finished handler,
  // which may release the player.
  void decode(pa_threaded_mainloop* loop, std::size_t frameBytes) {
    std::vector<float> samples;
    bool successfully = true;
    for (auto step = FfmpegAudioDecoder::Step::samples;
         step == FfmpegAudioDecoder::Step::samples;) {
      samples.clear();
      step = decoder_.next(samples);
      if (step == FfmpegAudioDecoder::Step::failed) {
        successfully = false;
        break;
      }
      const PulseMainLoopLock lock(loop);
      if (!write(loop, samples, frameBytes)) {
        if (stopping_) {
          return;
        }
        successfully = false;
        break;
      }
    }
    {
      const PulseMainLoopLock lock(loop);
      if (successfully) {
        successfully = drain(loop);
      }
      if (stopping_) {
        return;
      }
      ended_ = true;
    }
    FinishedHandler handler;
    {
      const std::lock_guard lock(handlerMutex_);
      handler = finished_;
    }
    if (handler) {
      handler(successfully);
    }
  }

  // Writes the samples as the server makes room; false when stopped or the stream went. Lock
  // held.
  bool write(pa_threaded_mainloop* loop, const std::vector<float>& samples,
             std::size_t frameBytes) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    std::size_t left = samples.size() * sizeof(float);
    while (left > 0) {
      if (stopping_ || !stream_.ready()) {
        return false;
      }
      const std::size_t writable = pa_stream_writable_size(stream_.get());
      if (writable == static_cast<std::size_t>(-1)) {
        return false;
      }
      const std::size_t chunk = std::min(writable, left) / frameBytes * frameBytes;
      if (chunk == 0) {
        pa_threaded_mainloop_wait(loop);
        continue;
      }
      if (pa_stream_write(stream_.get(), bytes, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return false;
      }
      bytes += chunk;
      left -= chunk;
    }
    return true;
  }

  // Waits until what was written has played (a paused stream waits for its resume); false when
  // stopped or the stream went first. Lock held.
  bool drain(pa_threaded_mainloop* loop) {
    struct Drain {
      pa_threaded_mainloop* loop;
      bool done = false;
      bool successfully = false;
    } drained{loop};
    PulseOperation operation(pa_stream_drain(
        stream_.get(),
        [](pa_stream*, int success, void* userdata) {
          auto* drain = static_cast<Drain*>(userdata);
          drain->done = true;
          drain->successfully = success != 0;
          pa_threaded_mainloop_signal(drain->loop, 0);
        },
        &drained));
    if (!operation) {
      return false;
    }
    while (!drained.done && !stopping_ && stream_.ready()) {
      pa_threaded_mainloop_wait(loop);
    }
    if (!drained.done) {
      // Its callback must not reach the drain record once this returns.
      pa_operation_cancel(operation.get());
    }
    return drained.done && drained.successfully;
  }

  FfmpegAudioDecoder decoder_;
  const AudioFormat format_;
  const Duration duration_;
  const PulseServerOptions server_;
  std::unique_ptr<PulseConnection> connection_;
  PulseStream stream_;
  bool stopping_ = false;
  // The decoding thread has reported the end.
  bool ended_ = false;
  std::thread decoding_;
  // Stopped or being destroyed; the caller's thread.
  bool halted_ = false;
  std::mutex handlerMutex_;
  FinishedHandler finished_;
};

}  // namespace

FfmpegAudioPlayers::FfmpegAudioPlayers(Options options) : options_(std::move(options)) {
  quietFfmpegInformation();
}

Expected<std::unique_ptr<AudioPlayer>, AudioFileError> FfmpegAudioPlayers::open(
    const std::filesystem::path& location) {
  auto decoder = FfmpegAudioDecoder::open(location);
  if (!decoder) {
    return unexpected(std::move(decoder.error()));
  }
  return std::make_unique<FfmpegAudioPlayer>(std::move(*decoder), options_.server);
}

}  // namespace lumaro::platform
