#include "tests/crash_safety/CrashTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::crash {

namespace fs = std::filesystem;

fs::path helperPath() {
  return test::pathFromTestEnvironment("LUMARO_CRASH_HELPER");
}

std::vector<fs::path> temporaryFilesIn(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    if (isTemporaryFileName(entry->path().filename().string())) {
      found.push_back(entry->path());
    }
  }
  return found;
}

std::vector<std::string> entriesWithOtherModes(const fs::path& root) {
  std::vector<std::string> wrong;
  auto check = [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      return;  // gone meanwhile: a live writer's temporary file
    }
    const mode_t mode = info.st_mode & 07777;
    const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
    if (mode != wanted) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "%o", mode);
      wrong.push_back(path.string() + " " + octal);
    }
  };
  check(root);
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    check(entry->path());
  }
  return wrong;
}

void age(const fs::path& path, double seconds) {
  test::setModificationDate(path, SystemClock().now().addingSeconds(-seconds));
}

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

pid_t writerOf(const fs::path& temporaryFile) {
  const std::string name = temporaryFile.filename().string();
  const auto marker = name.rfind(".tmp-");
  if (marker == std::string::npos) {
    return -1;
  }
  try {
    return static_cast<pid_t>(std::stol(name.substr(marker + 5)));
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace lumaro::crash
