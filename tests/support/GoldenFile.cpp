#include "tests/support/GoldenFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/files/Files.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

void expectMatchesGoldenFile(const std::filesystem::path& relativePath, std::string_view actual) {
  const std::filesystem::path path = sourceRoot() / relativePath;
  if (std::getenv("LUMARO_REGENERATE_GOLDEN") != nullptr) {
    auto written = writeFileAtomically(path, bytesOf(actual), 0644);
    EXPECT_TRUE(written) << written.error().description();
    return;
  }
  auto expected = readFile(path);
  ASSERT_TRUE(expected) << expected.error().description()
                        << " (build the target regenerate_golden_files to write it)";
  EXPECT_EQ(std::string(expected->begin(), expected->end()), actual)
      << relativePath.string()
      << " differs; if the change is intended, build the target regenerate_golden_files and "
         "review the diff";
}

}  // namespace lumaro::test
