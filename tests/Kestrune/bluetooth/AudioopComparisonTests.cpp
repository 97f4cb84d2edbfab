// Decodes a stream of real speech and compares every sample, before post-processing, with
// Python's audioop decoding the same bytes from the same state. The stream (espeak-ng, then
// audioop.lin2adpcm) and audioop's decoding are known answers that audioop_reference.py beside
// this file committed in audioop_vectors/; the stream arrives in notifications of uneven lengths,
// cut into frames, re-seeded by audio syncs and closed by a trailing partial frame. audioop's
// encoding of the spoken fixture the simulated remote streams, committed there too, checks the
// tests' own encoder byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/WavFile.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using Samples = std::vector<std::int16_t>;

constexpr int frameSize = 120;
const std::filesystem::path audioopVectors = "tests/Kestrune/bluetooth/audioop_vectors";

struct Sync {
  std::size_t frame;
  int predictor;
  int stepIndex;
};

// Within audioop's accepted states: syncs to both ends of the ranges and one in between.
const std::vector<Sync> syncs = {{37, -1234, 40}, {90, 32767, 88}, {91, -32768, 0}};

// The audio sync message a remote sends for the given state.
Bytes syncMessage(const Sync& sync) {
  const auto predictor = static_cast<std::uint16_t>(static_cast<std::int16_t>(sync.predictor));
  return {0x0A,
          0x00,
          0x00,
          0x00,
          static_cast<std::uint8_t>(predictor >> 8),
          static_cast<std::uint8_t>(predictor & 0xFF),
          static_cast<std::uint8_t>(sync.stepIndex)};
}

// Feeds the stream as the owner of a voice link does: notifications through the accumulator,
// each sync held and applied just before the frame it names, the partial tail decoded last.
Samples decodeLikeALink(const Bytes& stream, bool lowNibbleFirst) {
  std::map<std::size_t, ATVVAudioSync> pendingSyncs;
  for (const Sync& sync : syncs) {
    const auto message = ATVVProtocol::parseControl(syncMessage(sync));
    pendingSyncs[sync.frame] = std::get<ATVVAudioSync>(message.value());
  }
  FrameAccumulator accumulator;
  IMAADPCMDecoder decoder;
  decoder.setLowNibbleFirst(lowNibbleFirst);
  Samples samples;
  std::size_t frameIndex = 0;
  auto decodeNext = [&](const Bytes& frame) {
    if (auto sync = pendingSyncs.find(frameIndex); sync != pendingSyncs.end())
      decoder.applySync(sync->second.predictor, sync->second.stepIndex);
    const Samples decoded = decoder.decode(frame);
    EXPECT_EQ(decoded.size(), frame.size() * 2);
    samples.insert(samples.end(), decoded.begin(), decoded.end());
    ++frameIndex;
  };
  const std::size_t notificationSizes[] = {20, 57, 133, 1, 240, 119, 121, 64};
  std::size_t offset = 0;
  for (std::size_t i = 0; offset < stream.size(); ++i) {
    const std::size_t length =
        std::min(notificationSizes[i % std::size(notificationSizes)], stream.size() - offset);
    const std::span<const std::uint8_t> notification(stream.data() + offset, length);
    for (const Bytes& frame : accumulator.append(notification, frameSize)) {
      EXPECT_EQ(frame.size(), static_cast<std::size_t>(frameSize));
      decodeNext(frame);
    }
    offset += length;
  }
  decodeNext(accumulator.takePending());
  return samples;
}

std::size_t firstDifference(const Samples& a, const Samples& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  return i;
}

Samples littleEndianSamples(const Bytes& bytes) {
  Samples samples;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return samples;
}

class AudioopComparison : public testing::Test {
 protected:
  void SetUp() override {
    // audioop decoded the committed stream in frames of this size, from these syncs.
    const auto parameters = lumaro::test::readKnownAnswers(audioopVectors / "parameters.json");
    ASSERT_EQ(parameters.value("frameSize", 0), frameSize);
    const auto& oracleSyncs = parameters.at("syncs");
    ASSERT_EQ(oracleSyncs.size(), syncs.size());
    for (std::size_t i = 0; i < syncs.size(); ++i) {
      EXPECT_EQ(oracleSyncs[i].at("frame"), syncs[i].frame);
      EXPECT_EQ(oracleSyncs[i].at("predictor"), syncs[i].predictor);
      EXPECT_EQ(oracleSyncs[i].at("stepIndex"), syncs[i].stepIndex);
    }
    stream_ = lumaro::test::readKnownAnswerBytes(audioopVectors / "espeak_speech.adpcm");
    reference_ = littleEndianSamples(
        lumaro::test::readKnownAnswerBytes(audioopVectors / "espeak_speech.reference.pcm"));
  }

  Bytes stream_;
  Samples reference_;
};

TEST_F(AudioopComparison, FixtureIsRealSpeech) {
  // Several seconds of voice, not silence, reaching past the syncs, with a partial tail frame.
  ASSERT_GT(stream_.size(), 92u * frameSize);
  EXPECT_NE(stream_.size() % frameSize, 0u);
  EXPECT_EQ(reference_.size(), stream_.size() * 2);
  int peak = 0;
  for (std::size_t i = 0; i < 36 * frameSize * 2; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(reference_[i])));
  EXPECT_GT(peak, 2000);
}

TEST_F(AudioopComparison, HighNibbleFirstMatchesAudioop) {
  const Samples decoded = decodeLikeALink(stream_, false);
  ASSERT_EQ(decoded.size(), reference_.size());
  EXPECT_EQ(firstDifference(decoded, reference_), decoded.size());
}

TEST_F(AudioopComparison, LowNibbleFirstMatchesAudioopOnSwappedBytes) {
  Bytes swapped = stream_;
  for (std::uint8_t& byte : swapped)
    byte = static_cast<std::uint8_t>(byte << 4 | byte >> 4);
  const Samples decoded = decodeLikeALink(swapped, true);
  ASSERT_EQ(decoded.size(), reference_.size());
  EXPECT_EQ(firstDifference(decoded, reference_), decoded.size());
}

TEST(SpeechFixtureEncoding, TheTestEncoderMatchesAudioopAndDecodesBackToItsReference) {
  const auto speech = lumaro::platform::readWav(lumaro::test::speechFixturePath());
  ASSERT_TRUE(speech);
  ASSERT_EQ(speech->sampleRate, 16000);
  ASSERT_GT(speech->samples.size(), 16000u);
  const Bytes reference =
      lumaro::test::readKnownAnswerBytes(audioopVectors / "speech_fixture.adpcm");

  lumaro::platform::ImaAdpcmEncoder encoder;
  const Bytes encoded = encoder.encode(speech->samples);
  ASSERT_EQ(encoded.size(), speech->samples.size() / 2);
  ASSERT_EQ(encoded.size(), reference.size());
  EXPECT_TRUE(encoded == reference)
      << "first difference at byte "
      << std::mismatch(encoded.begin(), encoded.end(), reference.begin()).first - encoded.begin();

  // A remote that sends the low nibble first sends the same codes swapped in each byte.
  lumaro::platform::ImaAdpcmEncoder lowFirst(
      lumaro::platform::ImaAdpcmEncoder::NibbleOrder::lowFirst);
  Bytes swapped = lowFirst.encode(speech->samples);
  for (std::uint8_t& byte : swapped)
    byte = static_cast<std::uint8_t>(byte << 4 | byte >> 4);
  EXPECT_TRUE(swapped == reference);

  // Decoded frame by frame, with no sync, the stream is audioop's own decoding.
  IMAADPCMDecoder decoder;
  Samples decoded;
  for (std::size_t offset = 0; offset < encoded.size(); offset += frameSize) {
    const auto length = std::min<std::size_t>(frameSize, encoded.size() - offset);
    const Samples frame = decoder.decode(std::span(encoded).subspan(offset, length));
    decoded.insert(decoded.end(), frame.begin(), frame.end());
  }
  const Samples expected = littleEndianSamples(
      lumaro::test::readKnownAnswerBytes(audioopVectors / "speech_fixture.reference.pcm"));
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_EQ(firstDifference(decoded, expected), decoded.size());
}

}  // namespace
}  // namespace kestrune
