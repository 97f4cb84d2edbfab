// The audio frame stream: encoding, cutting frames from a receive buffer that fills in chunks,
// and reading samples back.

#include "AppleRemoteAudioCore/AppleRemoteAudioIPC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumaro::remoteaudio {
namespace {

using IPC = AppleRemoteAudioIPC;
using Kind = IPC::Kind;

TEST(AppleRemoteAudioIPC, EncodesPcmLittleEndianBehindABigEndianLength) {
  const std::vector<std::int16_t> samples = {1, -2};
  EXPECT_EQ(IPC::pcmFrame(samples), (Bytes{0x00, 0x00, 0x00, 0x05, 0x05, 0x01, 0x00, 0xFE, 0xFF}));
  EXPECT_EQ(IPC::pcmFrame({}), (Bytes{0x00, 0x00, 0x00, 0x01, 0x05}));
  const Bytes payload(300, 0xAB);
  const Bytes status = IPC::encode({Kind::status, payload});
  EXPECT_EQ(Bytes(status.begin(), status.begin() + 5), (Bytes{0x00, 0x00, 0x01, 0x2D, 0x04}));
  EXPECT_EQ(status.size(), 305U);
}

TEST(AppleRemoteAudioIPC, CutsCompleteFramesAndKeepsTheUnfinishedTail) {
  const std::vector<std::int16_t> samples = {100, -100, 32767, -32768};
  const Bytes first = IPC::pcmFrame(samples);
  const Bytes second = IPC::encode({Kind::stop, {0x01, 0x02}});
  Bytes stream = first;
  stream.insert(stream.end(), second.begin(), second.end());

  Bytes buffer(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(first.size() + 3));
  auto frames = IPC::decodeFrames(buffer);
  ASSERT_EQ(frames.size(), 1U);
  EXPECT_EQ(IPC::samples(frames[0]), samples);
  EXPECT_EQ(buffer, Bytes(second.begin(), second.begin() + 3));

  // Byte by byte, the rest arrives; only the last byte completes the frame.
  for (std::size_t i = 3; i < second.size(); ++i) {
    buffer.push_back(second[i]);
    frames = IPC::decodeFrames(buffer);
    EXPECT_EQ(frames.size(), i + 1 == second.size() ? 1U : 0U) << i;
  }
  EXPECT_EQ(frames, (std::vector<IPC::Frame>{{Kind::stop, {0x01, 0x02}}}));
  EXPECT_TRUE(buffer.empty());
}

TEST(AppleRemoteAudioIPC, SkipsUnknownKindsAndReadsAnEmptyPayload) {
  const std::vector<std::int16_t> one = {1};
  const std::vector<std::int16_t> two = {2, 3};
  Bytes buffer = IPC::pcmFrame(one);
  const Bytes unknown = {0x00, 0x00, 0x00, 0x03, 0x09, 0xAA, 0xBB};
  buffer.insert(buffer.end(), unknown.begin(), unknown.end());
  const Bytes last = IPC::pcmFrame(two);
  buffer.insert(buffer.end(), last.begin(), last.end());
  const Bytes hello = {0x00, 0x00, 0x00, 0x01, 0x01};
  buffer.insert(buffer.end(), hello.begin(), hello.end());

  const auto frames = IPC::decodeFrames(buffer);
  ASSERT_EQ(frames.size(), 3U);
  EXPECT_EQ(IPC::samples(frames[0]), one);
  EXPECT_EQ(IPC::samples(frames[1]), two);
  EXPECT_EQ(frames[2], (IPC::Frame{Kind::hello, {}}));
  EXPECT_TRUE(buffer.empty());
}

TEST(AppleRemoteAudioIPC, AZeroLengthBlocksTheStreamAndKeepsEveryByte) {
  Bytes buffer = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
  const Bytes before = buffer;
  EXPECT_TRUE(IPC::decodeFrames(buffer).empty());
  EXPECT_EQ(buffer, before);

  // Behind a good frame the zero length stops the cut after that frame.
  Bytes behind = {0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
  EXPECT_EQ(IPC::decodeFrames(behind), (std::vector<IPC::Frame>{{Kind::start, {}}}));
  EXPECT_EQ(behind, (Bytes{0x00, 0x00, 0x00, 0x00, 0x07}));
}

TEST(AppleRemoteAudioIPC, AHugeLengthWaitsForItsBytes) {
  Bytes buffer = {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x01};
  EXPECT_TRUE(IPC::decodeFrames(buffer).empty());
  EXPECT_EQ(buffer.size(), 6U);
}

TEST(AppleRemoteAudioIPC, GivesSamplesOnlyForWellFormedPcm) {
  EXPECT_TRUE(IPC::samples({Kind::pcm, {0x01, 0x00, 0x02}}).empty());
  EXPECT_TRUE(IPC::samples({Kind::status, {0x01, 0x00}}).empty());
  EXPECT_TRUE(IPC::samples({Kind::pcm, {}}).empty());
  EXPECT_EQ(IPC::samples({Kind::pcm, {0x00, 0x80, 0xFF, 0x7F}}),
            (std::vector<std::int16_t>{-32768, 32767}));
}

}  // namespace
}  // namespace lumaro::remoteaudio
