#pragma once

// The spoken fixture as a remote streams it, with its decoding by an implementation independent
// of ours: Python's audioop (audioop_reference.py --speech), or, where Python no longer has
// audioop (3.13 on), the tests' own encoder and FFmpeg's adpcm_ima_ssi decoder.

#include <cstdint>
#include <filesystem>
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

// Writes stream.adpcm and reference.pcm into `folder` and reads them back; fails the test and
// gives nothing when neither oracle could run.
std::optional<SpokenStream> spokenFixtureStream(const std::filesystem::path& folder);

}  // namespace lumaro::test
