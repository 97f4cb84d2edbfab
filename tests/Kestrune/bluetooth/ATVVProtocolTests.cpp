#include "Kestrune/bluetooth/ATVVProtocol.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "Foundation/Bytes.h"

namespace kestrune {
namespace {

using lumaro::Bytes;

ATVVCapabilities capabilities(std::uint16_t version, std::uint8_t codecs, std::uint8_t interaction,
                              int frameSize, std::uint8_t selectedCodec, double sampleRate) {
  return {.version = version,
          .codecs = codecs,
          .interaction = interaction,
          .frameSize = frameSize,
          .selectedCodec = selectedCodec,
          .sampleRate = sampleRate};
}

TEST(ATVVProtocol, CapabilitiesRequestIsVersion10) {
  EXPECT_EQ(Bytes(ATVVProtocol::getCapabilitiesV10.begin(), ATVVProtocol::getCapabilitiesV10.end()),
            (Bytes{0x0A, 0x01, 0x00, 0x00, 0x03, 0x03}));
}

TEST(ATVVProtocol, DefaultCapabilitiesAre16kHzVersion10) {
  EXPECT_EQ(ATVVCapabilities{}, capabilities(0x0100, 0x02, 0x03, 120, 2, 16000.0));
}

// Each answer with what it parses to and the microphone commands that follow from it (the close
// for session 0x2A).
struct CapabilitiesCase {
  const char* name;
  Bytes answer;
  std::optional<ATVVCapabilities> parsed;
  Bytes microphoneOpen;
  Bytes microphoneClose;
};

TEST(ATVVCapabilities, AnswersOfEachVersionAndTheMicrophoneCommandsTheyLeadTo) {
  const CapabilitiesCase cases[] = {
      {"1.x of exactly seven bytes",
       {0x0B, 0x01, 0x00, 0x03, 0x01, 0x00, 0x86},
       capabilities(256, 0x03, 0x01, 134, 2, 16000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"1.x frame size 0 means 120",
       {0x0B, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00},
       capabilities(256, 0x02, 0x03, 120, 2, 16000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"1.1 without the 16 kHz codec selects 8 kHz",
       {0x0B, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00},
       capabilities(257, 0x01, 0x00, 256, 1, 8000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"1.x two-byte codec mask naming 16 kHz",
       {0x0B, 0x01, 0x00, 0x00, 0x02, 0x00, 0x78, 0x00, 0x00},
       capabilities(256, 0x02, 0x03, 120, 2, 16000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"1.x two-byte codec mask naming 8 kHz",
       {0x0B, 0x01, 0x00, 0x00, 0x01, 0x00, 0x78, 0x00, 0x00},
       capabilities(256, 0x01, 0x03, 120, 1, 8000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"1.x two-byte codec mask naming no codec",
       {0x0B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00},
       capabilities(256, 0x00, 0x00, 120, 1, 8000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"1.x zero byte 3 in only eight bytes is a one-byte mask",
       {0x0B, 0x01, 0x00, 0x00, 0x02, 0x00, 0x78, 0x00},
       capabilities(256, 0x00, 0x02, 120, 1, 8000.0),
       {0x0C, 0x00},
       {0x0D, 0x2A}},
      {"0.x of nine bytes",
       {0x0B, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00},
       capabilities(4, 0x02, 0x00, 120, 2, 16000.0),
       {0x0C, 0x00, 0x02},
       {0x0D}},
      {"0.x selecting 8 kHz",
       {0x0B, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
       capabilities(4, 0x01, 0x00, 120, 1, 8000.0),
       {0x0C, 0x00, 0x01},
       {0x0D}},
      {"0.x of seven bytes", {0x0B, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00}, std::nullopt, {}, {}},
      {"0.x of eight bytes",
       {0x0B, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00},
       std::nullopt,
       {},
       {}},
      {"six bytes", {0x0B, 0x01, 0x00, 0x02, 0x03, 0x00}, std::nullopt, {}, {}},
      {"another first byte", {0x0A, 0x01, 0x00, 0x03, 0x01, 0x00, 0x86}, std::nullopt, {}, {}},
      {"empty", {}, std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ATVVCapabilities::parse(c.answer);
    EXPECT_EQ(parsed, c.parsed);
    if (!parsed)
      continue;
    EXPECT_EQ(ATVVProtocol::microphoneOpenCommand(*parsed), c.microphoneOpen);
    EXPECT_EQ(ATVVProtocol::microphoneCloseCommand(parsed->version, 0x2A), c.microphoneClose);
  }
}

TEST(ATVVProtocol, VersionBoundaryOfTheMicrophoneCommandsIs256) {
  EXPECT_EQ(ATVVProtocol::microphoneOpenCommand(capabilities(255, 2, 0, 120, 2, 16000.0)),
            (Bytes{0x0C, 0x00, 0x02}));
  EXPECT_EQ(ATVVProtocol::microphoneCloseCommand(255, 7), (Bytes{0x0D}));
  EXPECT_EQ(ATVVProtocol::microphoneOpenCommand(capabilities(256, 2, 0, 120, 2, 16000.0)),
            (Bytes{0x0C, 0x00}));
  EXPECT_EQ(ATVVProtocol::microphoneCloseCommand(256, 7), (Bytes{0x0D, 0x07}));
}

struct ControlCase {
  const char* name;
  Bytes message;
  std::optional<ATVVControlMessage> parsed;
};

TEST(ATVVProtocol, ControlMessages) {
  const ControlCase cases[] = {
      {"empty", {}, std::nullopt},
      {"unknown first byte", {0x07, 0x01}, std::nullopt},
      {"host-only first byte", {0x0C, 0x00}, std::nullopt},
      {"capabilities answer",
       {0x0B, 0x01, 0x00, 0x03, 0x01, 0x00, 0x86},
       ATVVCapabilitiesAnswer{capabilities(256, 0x03, 0x01, 134, 2, 16000.0)}},
      {"capabilities answer that does not parse", {0x0B, 0x01}, ATVVCapabilitiesAnswer{}},
      {"stream start alone", {0x04}, ATVVStreamStart{}},
      {"stream start of two bytes", {0x04, 0x03}, ATVVStreamStart{}},
      {"stream start of three bytes has session 0",
       {0x04, 0x03, 0x02},
       ATVVStreamStart{.format = ATVVStreamStart::Format{.interaction = 3, .codec = 2}}},
      {"stream start with a session",
       {0x04, 0x01, 0x02, 0x2A, 0xFF},
       ATVVStreamStart{.format = ATVVStreamStart::Format{.interaction = 1, .codec = 2},
                       .session = 0x2A}},
      {"stream stop without a reason", {0x00}, ATVVStreamStop{}},
      {"stream stop on time-out", {0x00, 0x08}, ATVVStreamStop{.reason = 0x08}},
      {"stream stop on release", {0x00, 0x02, 0x08}, ATVVStreamStop{.reason = 0x02}},
      {"microphone open request", {0x08, 0xFF, 0xFF}, ATVVMicrophoneOpenRequest{}},
      {"audio sync",
       {0x0A, 0xEE, 0xEE, 0xEE, 0x04, 0xD2, 0x28},
       ATVVAudioSync{.predictor = 1234, .stepIndex = 40}},
      {"audio sync with a negative predictor and a step index out of range",
       {0x0A, 0x00, 0x00, 0x00, 0x80, 0x00, 0xC8, 0x99},
       ATVVAudioSync{.predictor = -32768, .stepIndex = 200}},
      {"audio sync of six bytes", {0x0A, 0x00, 0x00, 0x00, 0x04, 0xD2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ATVVProtocol::parseControl(c.message), c.parsed);
  }
}

TEST(ATVVProtocol, StreamStartCodecAndStopReasonMeanings) {
  EXPECT_EQ((ATVVStreamStart::Format{.codec = 2}.sampleRate()), 16000.0);
  EXPECT_EQ((ATVVStreamStart::Format{.codec = 1}.sampleRate()), 8000.0);
  EXPECT_EQ((ATVVStreamStart::Format{.codec = 3}.sampleRate()), 8000.0);
  EXPECT_TRUE(ATVVStreamStop{.reason = 0x08}.isTimeout());
  EXPECT_FALSE(ATVVStreamStop{.reason = 0x09}.isTimeout());
  EXPECT_FALSE(ATVVStreamStop{}.isTimeout());
}

TEST(ATVVProtocol, ExpectedFrameCount) {
  constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t durationMilliseconds;
    std::int64_t frameSamples;
    std::int64_t expected;
  } cases[] = {
      {1000, 240, 67},  // 1000 / 15 = 66.67
      {1000, 0, 0},    {0, 240, 0},           {-15, 240, 0},
      {1000, -240, 0}, {100, 100, 16},  // frames of 6.25 ms
      {15, 480, 1},                     // 0.5 rounds away from zero
      {14, 480, 0},    {maximum, 1, maximum},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.durationMilliseconds) + " ms, " + std::to_string(c.frameSamples) +
                 " samples");
    EXPECT_EQ(ATVVProtocol::expectedFrameCount(c.durationMilliseconds, c.frameSamples), c.expected);
  }
}

}  // namespace
}  // namespace kestrune
