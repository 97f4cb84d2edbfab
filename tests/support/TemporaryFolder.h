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

// Where the repository's sources are (fixtures, tools), from the build.
std::filesystem::path sourceRoot();

}  // namespace lumaro::test
