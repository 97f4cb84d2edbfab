#include "tests/support/SpokenStreamOracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Foundation/files/Files.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/WavFile.h"

namespace lumaro::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// The samples of a signed 16-bit little-endian file.
std::optional<std::vector<std::int16_t>> readLittleEndianPcm(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) {
    ADD_FAILURE() << path.string() << ": " << bytes.error().description();
    return std::nullopt;
  }
  std::vector<std::int16_t> samples(bytes->size() / 2);
  for (std::size_t index = 0; index < samples.size(); ++index) {
    samples[index] =
        static_cast<std::int16_t>((*bytes)[2 * index] | ((*bytes)[2 * index + 1] << 8));
  }
  return samples;
}

bool pythonHasAudioop() {
  return std::system((std::string(kPython) + " -c 'import audioop' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::optional<SpokenStream> spokenFixtureStream(const std::filesystem::path& folder) {
  const std::filesystem::path streamFile = folder / "stream.adpcm";
  const std::filesystem::path referenceFile = folder / "reference.pcm";
  SpokenStream stream;
  if (pythonHasAudioop()) {
    stream.oracle = "Python's audioop (lin2adpcm, then adpcm2lin frame by frame)";
    const std::string output = commandOutput(
        std::string(kPython) + " " +
        quoted(sourceRoot() / "tests/Kestrune/bluetooth/audioop_reference.py") + " --speech " +
        quoted(speechFixturePath()) + " --out " + quoted(folder) + " 2>&1");
    EXPECT_TRUE(output.empty()) << output;
  } else {
    // Said plainly: the independent decoder is FFmpeg's, the encoder the tests' own.
    std::fprintf(stderr,
                 "%s has no audioop (removed in Python 3.13): the spoken stream is encoded with "
                 "the tests' IMA ADPCM encoder and decoded with FFmpeg's adpcm_ima_ssi\n",
                 kPython);
    stream.oracle = "the tests' encoder and FFmpeg's adpcm_ima_ssi decoder";
    const auto speech = platform::readWav(speechFixturePath());
    if (!speech) {
      ADD_FAILURE() << "the spoken fixture cannot be read";
      return std::nullopt;
    }
    platform::ImaAdpcmEncoder encoder;
    EXPECT_TRUE(writeFileAtomically(streamFile, encoder.encode(speech->samples)).has_value());
    const std::string output = commandOutput(
        "/usr/bin/ffmpeg -v error -y -c:a adpcm_ima_ssi -f s16le -ar 16000 -ac 1 -i " +
        quoted(streamFile) + " -f s16le -c:a pcm_s16le " + quoted(referenceFile) + " 2>&1");
    EXPECT_TRUE(output.empty()) << output;
  }
  auto adpcm = readFile(streamFile);
  auto decoded = readLittleEndianPcm(referenceFile);
  if (!adpcm || !decoded) {
    ADD_FAILURE() << "the oracle wrote no stream into " << folder.string();
    return std::nullopt;
  }
  stream.adpcm = std::move(*adpcm);
  stream.decoded = std::move(*decoded);
  return stream;
}

}  // namespace lumaro::test
