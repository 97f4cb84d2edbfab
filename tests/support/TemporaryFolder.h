#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it when the
// fixture ends.

#include <filesystem>
#include <string>

namespace lumaro::test {

class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A path CTest hands the test in its environment (the build names no folder in what it
// compiles); throws, naming the variable, when the test runs outside CTest without it.
std::filesystem::path pathFromTestEnvironment(const std::string& variable);

// Where the repository's sources are (fixtures, tools): LUMARO_SOURCE_DIR.
std::filesystem::path sourceRoot();

}  // namespace lumaro::test
