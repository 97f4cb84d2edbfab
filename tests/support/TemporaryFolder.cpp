#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace lumaro::test {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path sourceRoot() {
  if (const char* root = std::getenv("LUMARO_SOURCE_DIR")) {
    return root;
  }
  return LUMARO_SOURCE_ROOT;
}

}  // namespace lumaro::test
