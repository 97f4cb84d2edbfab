// The Opus decoder binding: where libopus is looked for and which file is taken, creation that
// binds all or nothing, decoding and concealment over a stand-in library that counts its calls,
// and libopus's own encoder and decoder as the reference for real voice packets.

#include "AppleRemoteAudioCore/AppleRemoteOpusDecoder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/environment/ProcessEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::remoteaudio {
namespace {

using Samples = std::vector<std::int16_t>;

std::string fakeOpus() {
  return test::pathFromTestEnvironment("LUMARO_FAKE_OPUS_LIBRARY").string();
}

std::string fakeOpusWithoutDecode() {
  return test::pathFromTestEnvironment("LUMARO_FAKE_OPUS_WITHOUT_DECODE_LIBRARY").string();
}

bool isLoaded(const std::string& path) {
  void* const handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    return false;
  }
  ::dlclose(handle);
  return true;
}

// The stand-in's call counters, read through a handle of its own while a decoder holds it.
class FakeOpusCounters {
 public:
  FakeOpusCounters() : handle_(::dlopen(fakeOpus().c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
  ~FakeOpusCounters() {
    if (handle_ != nullptr) {
      ::dlclose(handle_);
    }
  }
  FakeOpusCounters(const FakeOpusCounters&) = delete;
  FakeOpusCounters& operator=(const FakeOpusCounters&) = delete;
  int decodes() const { return counter("fake_opus_decode_calls"); }
  int destroys() const { return counter("fake_opus_destroy_calls"); }

 private:
  int counter(const char* name) const {
    using Counter = int (*)();
    return reinterpret_cast<Counter>(::dlsym(handle_, name))();
  }
  void* handle_;
};

std::string writeFile(const test::TemporaryFolder& folder, const std::string& name,
                      const std::string& contents) {
  const auto path = folder / name;
  std::ofstream(path) << contents;
  return path.string();
}

TEST(OpusLibraryCandidates, ListsThePresentEntriesInSearchOrder) {
  const auto all = opusLibraryCandidates("/a/lib.so", "/b/lib.so", "/opt/lumaro/bin/Kestrune");
  ASSERT_EQ(all.size(), 5U);
  EXPECT_EQ(all[0], "/a/lib.so");
  EXPECT_EQ(all[1], "/b/lib.so");
  EXPECT_EQ(all[2], "/opt/lumaro/bin/libopus.so.0");
  EXPECT_TRUE(all[3].starts_with("/usr/lib/") && all[3].ends_with("/libopus.so.0")) << all[3];
  EXPECT_TRUE(all[4].starts_with("/lib/") && all[4].ends_with("/libopus.so.0")) << all[4];

  // An empty value of the variable is present; absent entries are left out.
  const auto fixedOnly = opusLibraryCandidates(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(fixedOnly, std::vector<std::string>(all.begin() + 3, all.end()));
  const auto emptyVariable = opusLibraryCandidates(std::nullopt, "", std::nullopt);
  ASSERT_EQ(emptyVariable.size(), 3U);
  EXPECT_EQ(emptyVariable[0], "");
}

TEST(OpusLibraryCandidates, TakesTheFirstReadableFile) {
  const test::TemporaryFolder folder;
  const auto variable = writeFile(folder, "from-variable.so", "x");
  const auto beside = writeFile(folder, "libopus.so.0", "x");
  const auto missing = (folder / "missing.so").string();
  struct Case {
    const char* name;
    std::vector<std::string> candidates;
    std::optional<std::string> taken;
  };
  const std::vector<Case> cases = {
      {"the variable's file though later ones exist", {variable, beside}, variable},
      {"an argument naming a missing file is skipped", {missing, variable, beside}, variable},
      {"an empty variable is skipped", {"", beside}, beside},
      {"a folder is no file", {folder.path().string(), beside}, beside},
      {"nothing readable", {missing, ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstReadableCandidate(c.candidates), c.taken);
  }
}

TEST(AppleRemoteOpusDecoder, TakesTheLibraryTheVariableNames) {
  platform::ProcessEnvironment environment;
  environment.variables[std::string(kOpusLibraryVariable)] = fakeOpus();
  auto decoder = AppleRemoteOpusDecoder::create(16000, std::nullopt, environment);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->sampleRate(), 16000);
  // The stand-in answers a packet with as many samples as it has bytes.
  const std::vector<std::uint8_t> packet = {7, 0, 0};
  EXPECT_EQ(decoder->decode(packet), (Samples{7, 7, 7}));
}

TEST(AppleRemoteOpusDecoder, FailsOnTheFirstReadableFileThatIsNoLibrary) {
  const test::TemporaryFolder folder;
  const auto notALibrary = writeFile(folder, "libopus.so.0", "not a shared object");
  const std::vector<std::string> candidates = {notALibrary, fakeOpus()};
  EXPECT_EQ(AppleRemoteOpusDecoder::create(16000, candidates), nullptr);
}

TEST(AppleRemoteOpusDecoder, ClosesTheLibraryWhenBindingFails) {
  const std::vector<std::string> withoutDecode = {fakeOpusWithoutDecode()};
  EXPECT_EQ(AppleRemoteOpusDecoder::create(16000, withoutDecode), nullptr);
  EXPECT_FALSE(isLoaded(fakeOpusWithoutDecode()));

  const std::vector<std::string> refusing = {fakeOpus()};
  EXPECT_EQ(AppleRemoteOpusDecoder::create(12345, refusing), nullptr);
  EXPECT_FALSE(isLoaded(fakeOpus()));
}

TEST(AppleRemoteOpusDecoder, DecodesAndConcealsThroughTheBoundFunctions) {
  const std::vector<std::string> candidates = {fakeOpus()};
  auto decoder = AppleRemoteOpusDecoder::create(16000, candidates);
  ASSERT_NE(decoder, nullptr);
  {
    const FakeOpusCounters counters;
    EXPECT_EQ(decoder->decode({}), std::nullopt);
    EXPECT_EQ(counters.decodes(), 0) << "an empty packet reached libopus";

    const std::vector<std::uint8_t> failing = {0xFF, 1};
    EXPECT_EQ(decoder->decode(failing), std::nullopt);
    const std::vector<std::uint8_t> large(5000, 3);
    const auto samples = decoder->decode(large);
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->size(), 1920U) << "one call has room for 120 ms at 16 kHz";

    EXPECT_TRUE(decoder->conceal(0).empty());
    EXPECT_EQ(decoder->conceal(4), (Samples{-1, -1, -1, -1}));
    EXPECT_EQ(counters.destroys(), 0);
    decoder.reset();
    EXPECT_EQ(counters.destroys(), 1);
  }
  EXPECT_FALSE(isLoaded(fakeOpus())) << "the library stayed open after the decoder went";
}

// 20 ms of a rising tone at 16 kHz, the remote's voice frame.
Samples toneFrame(int frame) {
  Samples samples(320);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(frame * 320 + static_cast<int>(i)) / 16000.0;
    samples[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (300 + 400 * t) * t));
  }
  return samples;
}

TEST(AppleRemoteOpusDecoder, MatchesLibopusOnTheRemotesVoicePackets) {
  int error = 0;
  const std::unique_ptr<OpusEncoder, decltype(&opus_encoder_destroy)> encoder(
      opus_encoder_create(16000, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error),
      opus_encoder_destroy);
  ASSERT_EQ(error, OPUS_OK);
  const std::unique_ptr<OpusDecoder, decltype(&opus_decoder_destroy)> reference(
      opus_decoder_create(16000, 1, &error), opus_decoder_destroy);
  ASSERT_EQ(error, OPUS_OK);
  auto decoder = AppleRemoteOpusDecoder::create(
      16000, opusLibraryCandidates(std::nullopt, std::nullopt, std::nullopt));
  ASSERT_NE(decoder, nullptr) << "libopus.so.0 is not where Debian keeps it";

  for (int frame = 0; frame < 50; ++frame) {
    SCOPED_TRACE(frame);
    const Samples input = toneFrame(frame);
    std::vector<std::uint8_t> packet(400);
    const int length = opus_encode(encoder.get(), input.data(), 320, packet.data(),
                                   static_cast<opus_int32>(packet.size()));
    ASSERT_GT(length, 0);
    packet.resize(static_cast<std::size_t>(length));
    ASSERT_EQ(packet[0], 0xB8);

    if (frame == 30) {
      // A lost packet: both conceal it, and stay in step afterwards.
      Samples concealed(320);
      ASSERT_EQ(opus_decode(reference.get(), nullptr, 0, concealed.data(), 320, 0), 320);
      EXPECT_EQ(decoder->conceal(320), concealed);
      continue;
    }
    Samples expected(1920);
    const int count = opus_decode(reference.get(), packet.data(), length, expected.data(), 1920, 0);
    ASSERT_EQ(count, 320);
    expected.resize(320);
    EXPECT_EQ(decoder->decode(packet), expected);
  }
}

}  // namespace
}  // namespace lumaro::remoteaudio
