// Throughput of the voice decoding path (frame cutting, IMA ADPCM decoding and post-processing)
// beside FFmpeg's adpcm_ima_ssi decoder, which reads the same stream form: headerless IMA ADPCM,
// high nibble first, state carried across packets. Both decode the same bytes, and before any
// timing the two decoders must agree sample for sample. Prints the throughput ratio and what a
// live 16 kHz stream costs of one core.

#include "Foundation/Bytes.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Kestrune/bluetooth/PCMPostprocessor.h"
#include "bench/Repetitions.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using lumaro::Bytes;
using Samples = std::vector<std::int16_t>;

constexpr int sampleRate = 16000;
constexpr int frameSize = 120;  // bytes per frame and per notification, as a remote sends them
constexpr int streamSeconds = 60;

// A voice-like test signal: a gliding pitch with harmonics under a syllable envelope, and a
// little noise.
Samples voiceLikeSignal() {
  std::mt19937 random(20240601);
  std::normal_distribution<double> noise(0.0, 150.0);
  Samples samples(static_cast<std::size_t>(sampleRate) * streamSeconds);
  double phase = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double pitch = 140.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t);
    phase += 2 * M_PI * pitch / sampleRate;
    const double envelope = std::pow(std::max(0.0, std::sin(2 * M_PI * 2.5 * t)), 2);
    double value = 0.0;
    for (int harmonic = 1; harmonic <= 6; ++harmonic)
      value += std::sin(harmonic * phase) / harmonic;
    value = 9000.0 * envelope * value + noise(random);
    samples[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
  }
  return samples;
}

// A plain IMA ADPCM encoder, high nibble first, tracking the decoder's state exactly.
Bytes encode(const Samples& samples) {
  int predictor = 0;
  int index = 0;
  Bytes bytes(samples.size() / 2);
  for (std::size_t i = 0; i < bytes.size() * 2; ++i) {
    const int step = kestrune::imaStepTable[static_cast<std::size_t>(index)];
    int difference = samples[i] - predictor;
    unsigned nibble = 0;
    if (difference < 0) {
      nibble = 8;
      difference = -difference;
    }
    int quantised = step >> 3;
    if (difference >= step) {
      nibble |= 4;
      difference -= step;
      quantised += step;
    }
    if (difference >= step >> 1) {
      nibble |= 2;
      difference -= step >> 1;
      quantised += step >> 1;
    }
    if (difference >= step >> 2) {
      nibble |= 1;
      quantised += step >> 2;
    }
    predictor = std::clamp(predictor + ((nibble & 8) ? -quantised : quantised), -32768, 32767);
    index = std::clamp(index + kestrune::imaIndexTable[nibble & 7], 0, 88);
    bytes[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
  }
  return bytes;
}

// The stream, with the zeroed padding FFmpeg may read past a packet's end.
struct Stream {
  Bytes bytes;
  std::size_t size = 0;
  std::span<const std::uint8_t> data() const { return {bytes.data(), size}; }
};

const Stream& stream() {
  static const Stream stream = [] {
    Stream s;
    s.bytes = encode(voiceLikeSignal());
    s.size = s.bytes.size();
    s.bytes.resize(s.size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return s;
  }();
  return stream;
}

// The toolkit as a voice link runs it, handing each frame's samples to `consume`.
template <class Consume>
void decodeWithToolkit(std::span<const std::uint8_t> bytes, bool postprocess, Consume consume) {
  kestrune::FrameAccumulator accumulator;
  kestrune::IMAADPCMDecoder decoder;
  for (std::size_t offset = 0; offset < bytes.size(); offset += frameSize) {
    const auto notification =
        bytes.subspan(offset, std::min<std::size_t>(frameSize, bytes.size() - offset));
    for (const Bytes& frame : accumulator.append(notification, frameSize)) {
      const Samples samples = decoder.decode(frame);
      if (postprocess)
        consume(kestrune::PCMPostprocessor::process(samples, 0.0));
      else
        consume(samples);
    }
  }
}

class FFmpegDecoder {
 public:
  FFmpegDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_SSI);
    if (codec == nullptr)
      return;
    context_ = avcodec_alloc_context3(codec);
    context_->sample_rate = sampleRate;
    av_channel_layout_default(&context_->ch_layout, 1);
    if (avcodec_open2(context_, codec, nullptr) < 0)
      avcodec_free_context(&context_);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  FFmpegDecoder(const FFmpegDecoder&) = delete;
  FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;
  ~FFmpegDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }

  bool isOpen() const { return context_ != nullptr; }

  // Decodes one packet; calls consume with the samples of every frame it gives. False on error.
  template <class Consume>
  bool decode(std::span<const std::uint8_t> bytes, Consume consume) {
    packet_->data = const_cast<std::uint8_t*>(bytes.data());
    packet_->size = static_cast<int>(bytes.size());
    if (avcodec_send_packet(context_, packet_) < 0)
      return false;
    while (true) {
      const int result = avcodec_receive_frame(context_, frame_);
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return true;
      if (result < 0 ||
          (frame_->format != AV_SAMPLE_FMT_S16 && frame_->format != AV_SAMPLE_FMT_S16P))
        return false;
      consume(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(frame_->data[0]),
                                            static_cast<std::size_t>(frame_->nb_samples)));
      av_frame_unref(frame_);
    }
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
};

template <class Consume>
bool decodeWithFFmpeg(std::span<const std::uint8_t> bytes, Consume consume) {
  FFmpegDecoder decoder;
  if (!decoder.isOpen())
    return false;
  for (std::size_t offset = 0; offset < bytes.size(); offset += frameSize) {
    if (!decoder.decode(
            bytes.subspan(offset, std::min<std::size_t>(frameSize, bytes.size() - offset)),
            consume))
      return false;
  }
  return true;
}

bool decodersAgree() {
  Samples ours;
  decodeWithToolkit(stream().data(), false,
                    [&](const Samples& s) { ours.insert(ours.end(), s.begin(), s.end()); });
  Samples theirs;
  if (!decodeWithFFmpeg(stream().data(), [&](std::span<const std::int16_t> s) {
        theirs.insert(theirs.end(), s.begin(), s.end());
      })) {
    std::fprintf(stderr, "FFmpeg's adpcm_ima_ssi decoder failed\n");
    return false;
  }
  const auto mismatch = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  if (ours.size() != theirs.size() || mismatch.first != ours.end()) {
    std::fprintf(stderr, "decoders disagree: %zu and %zu samples, first difference at %td\n",
                 ours.size(), theirs.size(), mismatch.first - ours.begin());
    return false;
  }
  std::printf("decoders agree on all %zu samples\n", ours.size());
  return true;
}

void toolkitDecodeAndPostprocess(benchmark::State& state) {
  std::int64_t checksum = 0;
  for (auto _ : state) {
    decodeWithToolkit(stream().data(), true, [&](const Samples& s) { checksum += s.back(); });
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stream().size) * 2);
}
BENCHMARK(toolkitDecodeAndPostprocess)->Unit(benchmark::kMillisecond);

void ffmpegAdpcmImaSsi(benchmark::State& state) {
  std::int64_t checksum = 0;
  for (auto _ : state) {
    if (!decodeWithFFmpeg(stream().data(),
                          [&](std::span<const std::int16_t> s) { checksum += s.back(); })) {
      state.SkipWithError("FFmpeg's decoder failed");
      break;
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stream().size) * 2);
}
BENCHMARK(ffmpegAdpcmImaSsi)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("stream: %d s of 16 kHz IMA ADPCM, %zu bytes in %d-byte notifications\n",
              streamSeconds, stream().size, frameSize);
  if (!decodersAgree())
    return 1;
  std::fflush(stdout);
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter))
    return 1;
  const auto ours = reporter.spread("toolkitDecodeAndPostprocess", "items_per_second");
  const auto theirs = reporter.spread("ffmpegAdpcmImaSsi", "items_per_second");
  const auto ratio =
      reporter.ratio("toolkitDecodeAndPostprocess", "ffmpegAdpcmImaSsi", "items_per_second");
  if (ratio.count == 0)
    return 0;  // filtered out
  std::printf(
      "over %zu interleaved repetitions, median (range): toolkit %s M samples/s, FFmpeg "
      "adpcm_ima_ssi %s M samples/s, ratio %s (toolkit / FFmpeg)\n",
      ratio.count, lumaro::bench::spreadText(lumaro::bench::scaled(ours, 1e-6), "%.1f").c_str(),
      lumaro::bench::spreadText(lumaro::bench::scaled(theirs, 1e-6), "%.1f").c_str(),
      lumaro::bench::spreadText(ratio, "%.2f").c_str());
  std::printf("a live 16 kHz stream costs %.4f %% of one core\n", 100.0 * sampleRate / ours.median);
  return 0;
}
