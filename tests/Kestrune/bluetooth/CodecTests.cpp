// The frame cutter, the ADPCM decoder and the post-processor.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "Foundation/Bytes.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Kestrune/bluetooth/PCMPostprocessor.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using Samples = std::vector<std::int16_t>;

Bytes counting(std::size_t count, std::uint8_t first = 0) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(FrameAccumulator, CutsWholeFramesAndKeepsTheLeftover) {
  FrameAccumulator accumulator;
  const Bytes first = counting(250);
  auto frames = accumulator.append(first, 120);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], slice(first, 0, 120));
  EXPECT_EQ(frames[1], slice(first, 120, 240));
  EXPECT_EQ(accumulator.pending, slice(first, 240, 250));

  const Bytes second = counting(110, 100);
  frames = accumulator.append(second, 120);
  ASSERT_EQ(frames.size(), 1u);
  Bytes expected = slice(first, 240, 250);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(frames[0], expected);
  EXPECT_TRUE(accumulator.pending.empty());
}

TEST(FrameAccumulator, FrameSizeBelowOneKeepsNothingOfTheInput) {
  for (const int frameSize : {0, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(frameSize);
    FrameAccumulator accumulator{.pending = {1, 2, 3}};
    EXPECT_TRUE(accumulator.append(counting(500), frameSize).empty());
    EXPECT_EQ(accumulator.pending, (Bytes{1, 2, 3}));
  }
}

TEST(FrameAccumulator, TakePendingReturnsThePartialFrameAndEmpties) {
  FrameAccumulator accumulator;
  EXPECT_TRUE(accumulator.append(counting(7), 10).empty());
  EXPECT_TRUE(accumulator.append(counting(2, 7), 10).empty());
  EXPECT_EQ(accumulator.takePending(), counting(9));
  EXPECT_TRUE(accumulator.pending.empty());
  EXPECT_TRUE(accumulator.takePending().empty());
  // What follows starts a fresh frame.
  EXPECT_EQ(accumulator.append(counting(10, 50), 10), std::vector<Bytes>{counting(10, 50)});
}

// The frame size may change between notifications (new capabilities); whatever is pending then
// counts as the start of the joined bytes, as many whole frames as they hold.
TEST(FrameAccumulator, MatchesJoiningAndCuttingForAnySizes) {
  std::mt19937 random(7);
  FrameAccumulator accumulator;
  Bytes model;
  for (int round = 0; round < 2000; ++round) {
    const Bytes input = counting(random() % 300, static_cast<std::uint8_t>(round));
    const int frameSize = static_cast<int>(random() % 140) - 5;
    const auto frames = accumulator.append(input, frameSize);
    if (frameSize < 1) {
      ASSERT_TRUE(frames.empty());
      ASSERT_EQ(accumulator.pending, model);
      continue;
    }
    model.insert(model.end(), input.begin(), input.end());
    const std::size_t size = static_cast<std::size_t>(frameSize);
    ASSERT_EQ(frames.size(), model.size() / size);
    for (std::size_t i = 0; i < frames.size(); ++i)
      ASSERT_EQ(frames[i], slice(model, i * size, (i + 1) * size));
    model = slice(model, frames.size() * size, model.size());
    ASSERT_EQ(accumulator.pending, model);
  }
}

TEST(IMAADPCMDecoder, KnownVectors) {
  const struct {
    const char* name;
    bool lowNibbleFirst;
    Bytes input;
    Samples samples;
    int stepIndex;
  } cases[] = {
      {"0x12 high nibble first", false, {0x12}, {1, 4}, 0},
      {"0x12 low nibble first", true, {0x12}, {3, 4}, 0},
      {"77 77 77", false, {0x77, 0x77, 0x77}, {11, 41, 104, 240, 533, 1164}, 48},
      {"negative codes", false, {0x8F}, {0, -11}, 8},
      {"empty", false, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IMAADPCMDecoder decoder;
    decoder.setLowNibbleFirst(c.lowNibbleFirst);
    EXPECT_EQ(decoder.decode(c.input), c.samples);
    EXPECT_EQ(decoder.stepIndex(), c.stepIndex);
    EXPECT_EQ(decoder.predictor(), c.samples.empty() ? 0 : c.samples.back());
  }
}

TEST(IMAADPCMDecoder, StateCarriesAcrossCalls) {
  IMAADPCMDecoder whole;
  const Samples all = whole.decode(Bytes{0x77, 0x77, 0x77, 0x77, 0x77, 0x77});

  IMAADPCMDecoder split;
  const Samples first = split.decode(Bytes{0x77, 0x77, 0x77});
  EXPECT_EQ(split.predictor(), 1164);
  EXPECT_EQ(split.stepIndex(), 48);
  const Samples second = split.decode(Bytes{0x77, 0x77, 0x77});
  EXPECT_EQ(Samples(all.begin(), all.begin() + 6), first);
  EXPECT_EQ(Samples(all.begin() + 6, all.end()), second);
  // The seventh nibble 7 at step index 48 (step 724): 1164 + 90 + 181 + 362 + 724.
  EXPECT_EQ(second.front(), 2521);
}

TEST(IMAADPCMDecoder, LongRunsStayInRange) {
  const struct {
    std::uint8_t byte;
    int predictor;
    int stepIndex;
  } runs[] = {{0x77, 32767, 88}, {0x00, 32767, 0}, {0xFF, -32768, 88}, {0x88, -32768, 0}};
  IMAADPCMDecoder decoder;
  for (const auto& run : runs) {
    SCOPED_TRACE(static_cast<int>(run.byte));
    const Samples samples = decoder.decode(Bytes(5000, run.byte));
    ASSERT_EQ(samples.size(), 10000u);
    EXPECT_EQ(decoder.predictor(), run.predictor);
    EXPECT_EQ(decoder.stepIndex(), run.stepIndex);
  }
}

TEST(IMAADPCMDecoder, SyncIsClampedAndKeepsTheNibbleOrder) {
  const struct {
    int predictor;
    int stepIndex;
    int clampedPredictor;
    int clampedStepIndex;
  } cases[] = {{1234, 40, 1234, 40},
               {40000, 200, 32767, 88},
               {-40000, -5, -32768, 0},
               {-32768, 88, -32768, 88},
               {32767, 0, 32767, 0},
               {0, 89, 0, 88},
               {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -32768, 88}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.predictor) + "/" + std::to_string(c.stepIndex));
    IMAADPCMDecoder decoder;
    decoder.setLowNibbleFirst(true);
    decoder.applySync(c.predictor, c.stepIndex);
    EXPECT_EQ(decoder.predictor(), c.clampedPredictor);
    EXPECT_EQ(decoder.stepIndex(), c.clampedStepIndex);
    EXPECT_TRUE(decoder.lowNibbleFirst());
  }
}

TEST(IMAADPCMDecoder, SyncMessageReseedsTheNextFrame) {
  IMAADPCMDecoder decoder;
  decoder.decode(Bytes(40, 0x77));
  const auto message = ATVVProtocol::parseControl(Bytes{0x0A, 0x00, 0x00, 0x00, 0x03, 0xE8, 0xC8});
  ASSERT_TRUE(message);
  const auto& sync = std::get<ATVVAudioSync>(*message);
  decoder.applySync(sync.predictor, sync.stepIndex);
  EXPECT_EQ(decoder.predictor(), 1000);
  EXPECT_EQ(decoder.stepIndex(), 88);
  // Nibble 0xF at step 32767 from 1000: 1000 - (4095 + 8191 + 16383 + 32767), clamped.
  EXPECT_EQ(decoder.decode(Bytes{0xF0}).front(), -32768);
}

TEST(IMAADPCMDecoder, ResetKeepsTheNibbleOrder) {
  IMAADPCMDecoder decoder;
  decoder.setLowNibbleFirst(true);
  decoder.decode(Bytes(10, 0x77));
  decoder.reset();
  EXPECT_EQ(decoder.predictor(), 0);
  EXPECT_EQ(decoder.stepIndex(), 0);
  EXPECT_TRUE(decoder.lowNibbleFirst());
  EXPECT_EQ(decoder.decode(Bytes{0x12}), (Samples{3, 4}));
}

TEST(PCMPostprocessor, SmoothingAtTheFrameEdgesAndInside) {
  const struct {
    const char* name;
    Samples input;
    Samples output;
  } cases[] = {
      {"empty", {}, {}},
      {"one sample", {-7}, {-7}},
      {"two samples", {5, 900}, {5, 900}},
      {"interior only", {100, 0, 100}, {100, 50, 100}},
      {"arithmetic shift", {-1, -1, -1}, {-1, -1, -1}},
      {"floor of a negative quarter", {0, -1, 0}, {0, -1, 0}},
      {"from the unsmoothed input", {0, 400, 0, 400, 0}, {0, 200, 200, 200, 0}},
      {"full scale", {32767, 32767, -32768, -32768}, {32767, 16383, -16385, -32768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PCMPostprocessor::process(c.input, 0.0), c.output);
  }
}

TEST(PCMPostprocessor, GainLimitsAndRounding) {
  const Samples flat = {1000, 1000, 1000};
  const struct {
    const char* name;
    Samples input;
    double gainDB;
    Samples output;
  } cases[] = {
      {"not a number is 0 dB", {100, 0, 100}, std::nan(""), {100, 50, 100}},
      {"infinity is 0 dB", {100, 0, 100}, std::numeric_limits<double>::infinity(), {100, 50, 100}},
      {"+24 dB", flat, 24.0, {15849, 15849, 15849}},  // 15848.93
      {"+30 dB is +24 dB", flat, 30.0, {15849, 15849, 15849}},
      {"-24 dB", flat, -24.0, {63, 63, 63}},  // 63.10
      {"-30 dB is -24 dB", flat, -30.0, {63, 63, 63}},
      {"negative samples round to nearest", {-1000}, 6.0, {-1995}},  // -1995.26
      {"clamped high", {30000, 30000}, 24.0, {32767, 32767}},
      {"clamped low", {-30000, -30000}, 24.0, {-32768, -32768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PCMPostprocessor::process(c.input, c.gainDB), c.output);
  }
}

}  // namespace
}  // namespace kestrune
