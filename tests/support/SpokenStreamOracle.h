#pragma once

// The spoken fixture as a remote streams it, with its decoding by an implementation independent
// of ours: the known answers Python's audioop wrote (tests/Kestrune/bluetooth/audioop_vectors,
// lin2adpcm, then adpcm2lin frame by frame), which CTest's oracle_audioop keeps audioop's own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::test {

struct SpokenStream {
  // IMA ADPCM, high nibble of each byte first, as a remote sends it.
  Bytes adpcm;
  // The stream decoded frame by frame with the state carried, before any post-processing.
  std::vector<std::int16_t> decoded;
  // Which implementation encoded and decoded it, said plainly for the test's record.
  std::string oracle;
};

// Reads the committed stream and its decoding; fails the test and gives nothing when they cannot
// be read.
std::optional<SpokenStream> spokenFixtureStream();

}  // namespace lumaro::test
