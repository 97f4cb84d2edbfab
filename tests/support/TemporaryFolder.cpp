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

std::filesystem::path pathFromTestEnvironment(const std::string& variable) {
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(variable + " is not set: run the test through ctest, or set it");
  }
  return value;
}

std::filesystem::path sourceRoot() {
  return pathFromTestEnvironment("LUMARO_SOURCE_DIR");
}

}  // namespace lumaro::test
