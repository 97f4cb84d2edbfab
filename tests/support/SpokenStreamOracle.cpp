#include "tests/support/SpokenStreamOracle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/KnownAnswers.h"

namespace lumaro::test {

std::optional<SpokenStream> spokenFixtureStream() {
  const std::filesystem::path vectors = "tests/Kestrune/bluetooth/audioop_vectors";
  SpokenStream stream;
  stream.oracle = "Python's audioop (lin2adpcm, then adpcm2lin frame by frame), committed";
  stream.adpcm = readKnownAnswerBytes(vectors / "speech_fixture.adpcm");
  const Bytes pcm = readKnownAnswerBytes(vectors / "speech_fixture.reference.pcm");
  if (stream.adpcm.empty() || pcm.empty()) {
    ADD_FAILURE() << "the spoken fixture's stream or decoding cannot be read from " << vectors;
    return std::nullopt;
  }
  // Signed 16-bit little-endian samples.
  stream.decoded.resize(pcm.size() / 2);
  for (std::size_t index = 0; index < stream.decoded.size(); ++index) {
    stream.decoded[index] = static_cast<std::int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8));
  }
  return stream;
}

}  // namespace lumaro::test
