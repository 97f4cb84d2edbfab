// The voice a simulated remote streams, read from WAV bytes: what is accepted, what is refused
// and why, and the frames it is encoded to.

#include "Platform/bluetooth/sim/WavAudio.h"

#include <gtest/gtest.h>

#include <string_view>

#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFile.h"

namespace lumaro::platform {
namespace {

void putField(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

void putTag(Bytes& bytes, std::string_view tag) {
  bytes.insert(bytes.end(), tag.begin(), tag.end());
}

struct WavShape {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 16000;
  std::uint16_t bits = 16;
  bool listChunkFirst = false;
  Bytes data = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80};
};

Bytes wavBytes(const WavShape& shape) {
  Bytes bytes;
  putTag(bytes, "RIFF");
  putField(bytes, 0, 4);  // readers ignore the RIFF size
  putTag(bytes, "WAVE");
  if (shape.listChunkFirst) {
    putTag(bytes, "LIST");
    putField(bytes, 3, 4);
    bytes.insert(bytes.end(), {'a', 'b', 'c', 0});  // odd size, padded
  }
  putTag(bytes, "fmt ");
  putField(bytes, 16, 4);
  putField(bytes, shape.format, 2);
  putField(bytes, shape.channels, 2);
  putField(bytes, shape.rate, 4);
  putField(bytes, shape.rate * shape.channels * shape.bits / 8, 4);
  putField(bytes, static_cast<std::uint32_t>(shape.channels * shape.bits / 8), 2);
  putField(bytes, shape.bits, 2);
  putTag(bytes, "data");
  putField(bytes, static_cast<std::uint32_t>(shape.data.size()), 4);
  bytes.insert(bytes.end(), shape.data.begin(), shape.data.end());
  return bytes;
}

TEST(WavAudio, ReadsMono16BitSamplesSkippingOtherChunks) {
  const auto audio = parseWav(wavBytes({.listChunkFirst = true}));
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sampleRate, 16000);
  EXPECT_EQ(audio->samples, (std::vector<std::int16_t>{1, -1, -32768}));
}

TEST(WavAudio, RefusesOtherFilesSayingWhy) {
  Bytes cut = wavBytes({});
  cut.resize(cut.size() - 2);
  Bytes fmtAfterData;
  putTag(fmtAfterData, "RIFF");
  putField(fmtAfterData, 0, 4);
  putTag(fmtAfterData, "WAVE");
  putTag(fmtAfterData, "data");
  putField(fmtAfterData, 0, 4);
  Bytes fmtOnly = wavBytes({});
  fmtOnly.resize(12 + 8 + 16);
  struct Case {
    const char* name;
    Bytes bytes;
    WavError error;
  };
  const Case cases[] = {
      {"empty", {}, WavError::notWave},
      {"aiff", {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F'}, WavError::notWave},
      {"dataCutShort", cut, WavError::truncated},
      {"floatingPoint", wavBytes({.format = 3, .bits = 32}), WavError::notPcm},
      {"stereo", wavBytes({.channels = 2}), WavError::notMono},
      {"eightBit", wavBytes({.bits = 8}), WavError::not16Bit},
      {"dataBeforeFormat", fmtAfterData, WavError::noData},
      {"formatWithoutData", fmtOnly, WavError::noData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto audio = parseWav(c.bytes);
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error(), c.error);
    EXPECT_FALSE(describe(c.error).empty());
  }
}

TEST(WavAudio, ReadsBackWhatItWrites) {
  const PcmAudio audio{16000, {0, 1, -1, 32767, -32768}};
  EXPECT_EQ(parseWav(encodeWav(audio)), audio);
}

TEST(WavAudio, ReadsAFileAndRefusesAMissingOne) {
  lumaro::test::TemporaryFolder folder;
  const std::vector<std::int16_t> samples = {5, -5, 1000};
  ASSERT_TRUE(lumaro::test::writeWav(folder.path() / "voice.wav", 16000, samples));
  const auto audio = readWav(folder.path() / "voice.wav");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->samples, samples);
  EXPECT_EQ(readWav(folder.path() / "missing.wav").error(), WavError::unreadable);
}

TEST(VoiceClip, PadsTheLastFrameWithSilence) {
  PcmAudio audio{16000, std::vector<std::int16_t>(241, 900)};
  const auto clip = makeVoiceClip(audio);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->audio, audio);
  ASSERT_EQ(clip->adpcm.size(), 240u) << "241 samples fill two 120-byte frames";
  std::vector<std::int16_t> padded = audio.samples;
  padded.resize(480, 0);
  EXPECT_EQ(clip->adpcm, ImaAdpcmEncoder().encode(padded));

  const auto whole = makeVoiceClip({16000, std::vector<std::int16_t>(240, 900)});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->adpcm.size(), 120u) << "a whole frame gets no padding";
}

TEST(VoiceClip, RefusesAudioARemoteCannotRecord) {
  EXPECT_EQ(makeVoiceClip({8000, {1, 2}}).error(), WavError::wrongRate);
  EXPECT_EQ(makeVoiceClip({44100, {1, 2}}).error(), WavError::wrongRate);
  EXPECT_EQ(makeVoiceClip({16000, {}}).error(), WavError::noSamples);
}

}  // namespace
}  // namespace lumaro::platform
