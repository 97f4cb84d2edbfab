// Replays a fuzz target's named bad inputs under the test build: every file in the folder
// given after the target's name is fed to its entry point once.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzTarget.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <target> <inputs folder>\n", argv[0]);
    return 2;
  }
  const lumaro::fuzz::FuzzEntry entry = lumaro::fuzz::fuzzTarget(argv[1]);
  if (entry == nullptr) {
    std::fprintf(stderr, "no fuzz target \"%s\"; the targets are: %s\n", argv[1],
                 lumaro::fuzz::fuzzTargetNames().c_str());
    return 2;
  }
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(argv[2])) {
    if (!file.is_regular_file())
      continue;
    std::ifstream stream(file.path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(stream)),
                            std::istreambuf_iterator<char>());
    entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  std::printf("replayed %d inputs of %s\n", replayed, argv[1]);
  return replayed > 0 ? 0 : 1;
}
