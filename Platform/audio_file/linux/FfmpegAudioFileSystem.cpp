#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Platform/audio_file/linux/FfmpegHandles.h"

namespace lumaro::platform {

namespace {

struct FfmpegFifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
// Closes the output's file (when open) and frees the muxer.
struct FfmpegOutputDeleter {
  void operator()(AVFormatContext* output) const {
    if (output->pb) {
      avio_closep(&output->pb);
    }
    avformat_free_context(output);
  }
};

class FfmpegAudioFile final : public AudioFile {
 public:
  static Expected<std::unique_ptr<AudioFile>, SystemError> create(
      const std::filesystem::path& location, const AudioFileSettings& settings) {
    auto file = std::unique_ptr<FfmpegAudioFile>(new FfmpegAudioFile());
    if (auto opened = file->open(location, settings); !opened) {
      return Unexpected<SystemError>(std::move(opened.error()));
    }
    return std::unique_ptr<AudioFile>(std::move(file));
  }

  ~FfmpegAudioFile() override {
    if (open_) {
      (void)close();
    }
  }

  Expected<void, SystemError> write(std::span<const float> frames) override {
    if (!open_) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(EBADF), "write after close"));
    }
    std::size_t offset = 0;
    while (offset < frames.size()) {
      // The FIFO counts in int: feed it in pieces that fit.
      const std::size_t piece = std::min<std::size_t>(frames.size() - offset, 1 << 20);
      void* planes[1] = {const_cast<float*>(frames.data() + offset)};
      const int added = av_audio_fifo_write(fifo_.get(), planes, static_cast<int>(piece));
      if (added < static_cast<int>(piece)) {
        return Unexpected<SystemError>(
            ffmpegFailure(added < 0 ? added : AVERROR(ENOMEM), "buffer"));
      }
      offset += piece;
      while (av_audio_fifo_size(fifo_.get()) >= codec_->frame_size) {
        if (auto sent = encodeFromFifo(codec_->frame_size); !sent) {
          return sent;
        }
      }
    }
    return {};
  }

  Expected<void, SystemError> close() override {
    if (!open_) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(EBADF), "close after close"));
    }
    open_ = false;
    Expected<void, SystemError> result = finishEncoding();
    if (result) {
      if (const int code = av_write_trailer(output_.get()); code < 0) {
        result = Unexpected<SystemError>(ffmpegFailure(code, "trailer"));
      }
    }
    if (output_->pb) {
      // avio_closep flushes the buffered bytes; its error is the last chance to see a full disk.
      if (const int code = avio_closep(&output_->pb); code < 0 && result) {
        result = Unexpected<SystemError>(ffmpegFailure(code, "close"));
      }
    }
    return result;
  }

 private:
  FfmpegAudioFile() = default;

  Expected<void, SystemError> open(const std::filesystem::path& location,
                                   const AudioFileSettings& settings) {
    if (settings.format != AudioFileFormat::aacInMpeg4 || settings.channelCount != 1 ||
        !(settings.sampleRate >= 1) || settings.sampleRate > std::numeric_limits<int>::max()) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(EINVAL), "settings"));
    }
    const int sampleRate = static_cast<int>(settings.sampleRate);
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    const AVOutputFormat* container = av_guess_format("mp4", nullptr, nullptr);
    if (!encoder || !container) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR_ENCODER_NOT_FOUND, "encoder"));
    }
    AVFormatContext* output = nullptr;
    if (const int code =
            avformat_alloc_output_context2(&output, container, nullptr, location.c_str());
        code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "container"));
    }
    output_.reset(output);
    if (const int code = avio_open(&output_->pb, location.c_str(), AVIO_FLAG_WRITE); code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, location.string()));
    }

    codec_.reset(avcodec_alloc_context3(encoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!codec_ || !frame_ || !packet_) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(ENOMEM), "encoder"));
    }
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = sampleRate;
    av_channel_layout_default(&codec_->ch_layout, 1);
    codec_->time_base = AVRational{1, sampleRate};
    if (container->flags & AVFMT_GLOBALHEADER) {
      codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (const int code = avcodec_open2(codec_.get(), encoder, nullptr); code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "encoder"));
    }
    if (codec_->frame_size <= 0) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(EINVAL), "encoder frame size"));
    }
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, codec_->frame_size));
    if (!fifo_) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(ENOMEM), "buffer"));
    }

    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(ENOMEM), "stream"));
    }
    stream_->time_base = codec_->time_base;
    if (const int code = avcodec_parameters_from_context(stream_->codecpar, codec_.get());
        code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "stream"));
    }
    if (const int code = avformat_write_header(output_.get(), nullptr); code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "header"));
    }
    open_ = true;
    return {};
  }

  // Takes `count` samples from the FIFO into one frame and encodes it.
  Expected<void, SystemError> encodeFromFifo(int count) {
    av_frame_unref(frame_.get());
    frame_->nb_samples = count;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = codec_->sample_rate;
    if (const int code = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout); code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "frame"));
    }
    if (const int code = av_frame_get_buffer(frame_.get(), 0); code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "frame"));
    }
    void** planes = reinterpret_cast<void**>(frame_->extended_data);
    if (av_audio_fifo_read(fifo_.get(), planes, count) < count) {
      return Unexpected<SystemError>(ffmpegFailure(AVERROR(EIO), "buffer"));
    }
    frame_->pts = nextPts_;
    nextPts_ += count;
    return send(frame_.get());
  }

  // Sends a frame (or, with none, the end of the stream) and writes the packets that result.
  Expected<void, SystemError> send(AVFrame* frame) {
    if (const int code = avcodec_send_frame(codec_.get(), frame); code < 0) {
      return Unexpected<SystemError>(ffmpegFailure(code, "encode"));
    }
    while (true) {
      const int code = avcodec_receive_packet(codec_.get(), packet_.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
        return {};
      }
      if (code < 0) {
        return Unexpected<SystemError>(ffmpegFailure(code, "encode"));
      }
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      if (const int written = av_interleaved_write_frame(output_.get(), packet_.get());
          written < 0) {
        return Unexpected<SystemError>(ffmpegFailure(written, "write"));
      }
    }
  }

  // Encodes the samples left in the FIFO (padded with silence where the encoder takes only
  // whole frames) and drains the encoder.
  Expected<void, SystemError> finishEncoding() {
    if (const int left = av_audio_fifo_size(fifo_.get()); left > 0) {
      if (!(codec_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) &&
          left < codec_->frame_size) {
        std::vector<float> silence(static_cast<std::size_t>(codec_->frame_size - left), 0.0f);
        void* planes[1] = {silence.data()};
        av_audio_fifo_write(fifo_.get(), planes, static_cast<int>(silence.size()));
      }
      if (auto sent = encodeFromFifo(av_audio_fifo_size(fifo_.get())); !sent) {
        return sent;
      }
    }
    return send(nullptr);
  }

  std::unique_ptr<AVFormatContext, FfmpegOutputDeleter> output_;
  FfmpegCodecContext codec_;
  FfmpegFrame frame_;
  FfmpegPacket packet_;
  std::unique_ptr<AVAudioFifo, FfmpegFifoDeleter> fifo_;
  AVStream* stream_ = nullptr;  // owned by output_
  std::int64_t nextPts_ = 0;
  bool open_ = false;
};

}  // namespace

FfmpegAudioFileSystem::FfmpegAudioFileSystem() {
  quietFfmpegInformation();
}

Expected<std::unique_ptr<AudioFile>, SystemError> FfmpegAudioFileSystem::createForWriting(
    const std::filesystem::path& location, const AudioFileSettings& settings) {
  return FfmpegAudioFile::create(location, settings);
}

}  // namespace lumaro::platform
