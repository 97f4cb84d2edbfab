// The sample converter over libswresample: rate, channel and sample-type conversion with the
// platform converter's pull statuses (a buffer then "no data now" runs dry, "end of stream"
// flushes what the resampler still holds and ends), refusals of formats and of buffers that do
// not match, and, as an independent check, sox's own sine at 48 kHz stereo converted in
// 512-frame buffers to 16 kHz mono, which sox still hears at 1 kHz.

#include "Platform/audio/AudioSampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace lumaro::platform {
namespace {

const AudioFormat kConverterTestStereo48k{48000, 2, AudioSampleType::float32, false};
const AudioFormat kConverterTestMono16k{16000, 1, AudioSampleType::int16, false};

std::unique_ptr<AudioPCMBuffer> converterTestSine(std::uint32_t frames, double frequency,
                                                  std::uint32_t offset = 0) {
  auto buffer = AudioPCMBuffer::make(kConverterTestStereo48k, frames);
  buffer->setFrameLength(frames);
  for (std::uint32_t channel = 0; channel < 2; ++channel) {
    float* data = buffer->floatChannelData(channel);
    for (std::uint32_t i = 0; i < frames; ++i) {
      data[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * frequency * (offset + i) / 48000.0));
    }
  }
  return buffer;
}

// Converts one buffer (null: a flush) into as many outputs as the converter fills, returning
// the statuses in order and appending the samples.
std::vector<AudioConverterOutputStatus> converterTestPull(AudioSampleConverter& converter,
                                                          const AudioPCMBuffer* input,
                                                          std::vector<std::int16_t>& samples,
                                                          std::uint32_t capacity = 1024) {
  std::vector<AudioConverterOutputStatus> statuses;
  bool given = false;
  while (true) {
    auto output = AudioPCMBuffer::make(kConverterTestMono16k, capacity);
    std::optional<AudioConverterError> error;
    const auto status =
        converter.convert(*output, error, [&](AudioConverterInputStatus& inputStatus) {
          if (input == nullptr) {
            inputStatus = AudioConverterInputStatus::endOfStream;
            return static_cast<const AudioPCMBuffer*>(nullptr);
          }
          inputStatus =
              given ? AudioConverterInputStatus::noDataNow : AudioConverterInputStatus::haveData;
          const AudioPCMBuffer* handed = given ? nullptr : input;
          given = true;
          return handed;
        });
    statuses.push_back(status);
    const std::int16_t* data = output->int16ChannelData(0);
    samples.insert(samples.end(), data, data + output->frameLength());
    if (status != AudioConverterOutputStatus::haveData || output->frameLength() == 0) {
      return statuses;
    }
  }
}

TEST(AudioSampleConverterTest, ResamplesRunsDryAndFlushesTheTailAtTheEnd) {
  auto converter = AudioSampleConverter::make(kConverterTestStereo48k, kConverterTestMono16k);
  ASSERT_NE(converter, nullptr);
  std::vector<std::int16_t> samples;
  for (std::uint32_t i = 0; i < 10; ++i) {
    auto input = converterTestSine(480, 440, i * 480);
    EXPECT_EQ(converterTestPull(*converter, input.get(), samples),
              std::vector{AudioConverterOutputStatus::inputRanDry});
  }
  const std::size_t beforeFlush = samples.size();
  EXPECT_LT(beforeFlush, 1600U);
  EXPECT_EQ(converterTestPull(*converter, nullptr, samples),
            std::vector{AudioConverterOutputStatus::endOfStream});
  // 4800 frames at 48 kHz are 1600 at 16 kHz, the resampler's delay included once flushed.
  EXPECT_GT(samples.size(), beforeFlush);
  EXPECT_NEAR(static_cast<double>(samples.size()), 1600.0, 2.0);
  // The two channels of half amplitude mix to a mono signal of about the same amplitude.
  std::int16_t peak = 0;
  for (auto sample : samples) {
    peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(sample)));
  }
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 24000);
}

TEST(AudioSampleConverterTest, FillsASmallOutputAgainAndAgainBeforeRunningDry) {
  auto converter = AudioSampleConverter::make(kConverterTestStereo48k, kConverterTestMono16k);
  std::vector<std::int16_t> samples;
  auto input = converterTestSine(4800, 440);
  const auto statuses = converterTestPull(*converter, input.get(), samples, 500);
  ASSERT_GE(statuses.size(), 3U);
  EXPECT_EQ(statuses.front(), AudioConverterOutputStatus::haveData);
  EXPECT_EQ(statuses.back(), AudioConverterOutputStatus::inputRanDry);
  converterTestPull(*converter, nullptr, samples, 500);
  EXPECT_NEAR(static_cast<double>(samples.size()), 1600.0, 2.0);
}

TEST(AudioSampleConverterTest, RefusesUnusableFormatsAndMismatchedBuffers) {
  EXPECT_EQ(
      AudioSampleConverter::make({0, 2, AudioSampleType::float32, false}, kConverterTestMono16k),
      nullptr);
  EXPECT_EQ(AudioSampleConverter::make({48000, 0, AudioSampleType::float32, false},
                                       kConverterTestMono16k),
            nullptr);
  EXPECT_EQ(AudioPCMBuffer::make({48000, 0, AudioSampleType::float32, false}, 512), nullptr);
  EXPECT_EQ(AudioPCMBuffer::make(kConverterTestMono16k, 0), nullptr);

  auto converter = AudioSampleConverter::make(kConverterTestStereo48k, kConverterTestMono16k);
  auto missingData = converterTestSine(512, 440);
  missingData->bufferList()[1].data = nullptr;
  auto extraBuffer = converterTestSine(512, 440);
  extraBuffer->bufferList().push_back(extraBuffer->bufferList()[0]);
  auto otherFormat = AudioPCMBuffer::make({48000, 3, AudioSampleType::float32, false}, 512);
  otherFormat->setFrameLength(512);
  for (const AudioPCMBuffer* input : {missingData.get(), extraBuffer.get(), otherFormat.get()}) {
    auto output = AudioPCMBuffer::make(kConverterTestMono16k, 1024);
    std::optional<AudioConverterError> error;
    EXPECT_EQ(converter->convert(*output, error,
                                 [&](AudioConverterInputStatus& status) {
                                   status = AudioConverterInputStatus::haveData;
                                   return input;
                                 }),
              AudioConverterOutputStatus::error);
    ASSERT_TRUE(error.has_value());
    EXPECT_LT(error->code, 0);
    EXPECT_FALSE(error->description.empty());
  }
}

TEST(AudioSampleConverterTest, SoxHearsItsOwnSineAfterConversionTo16kMono) {
  test::TemporaryFolder folder;
  const auto sine = folder / "sine.f32";
  const auto converted = folder / "converted.s16";
  const std::string made =
      lumaro::test::commandOutput("sox -n -r 48000 -c 2 -e floating-point -b 32 -t raw '" +
                                  sine.string() + "' synth 2 sine 1000 vol 0.5 2>&1");
  ASSERT_TRUE(made.empty()) << made;
  std::ifstream in(sine, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t frames = bytes.size() / 8;
  ASSERT_EQ(frames, 96000U);

  auto converter = AudioSampleConverter::make(kConverterTestStereo48k, kConverterTestMono16k);
  std::vector<std::int16_t> samples;
  for (std::size_t offset = 0; offset < frames; offset += 512) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(512, frames - offset));
    auto input = AudioPCMBuffer::make(kConverterTestStereo48k, count);
    input->setFrameLength(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      for (std::uint32_t channel = 0; channel < 2; ++channel) {
        std::memcpy(input->floatChannelData(channel) + i, &bytes[((offset + i) * 2 + channel) * 4],
                    4);
      }
    }
    converterTestPull(*converter, input.get(), samples);
  }
  converterTestPull(*converter, nullptr, samples);
  // About 16 000 samples a second.
  EXPECT_NEAR(static_cast<double>(samples.size()), 32000.0, 32.0);

  std::ofstream(converted, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * 2));
  const std::string stat = lumaro::test::commandOutput(
      "sox -t raw -e signed-integer -b 16 -r 16000 -c 1 '" + converted.string() + "' -n stat 2>&1");
  const auto at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat;
  const double frequency = std::strtod(stat.c_str() + at + 18, nullptr);
  EXPECT_NEAR(frequency, 1000.0, 10.0) << stat;
}

}  // namespace
}  // namespace lumaro::platform
