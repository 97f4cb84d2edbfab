#pragma once

// A file writer that fails on demand (CI runs as root, so permissions cannot make a write
// fail): while failing, every write reports the given errno and leaves the disk untouched;
// otherwise it writes atomically.

#include <cerrno>
#include <filesystem>

#include "Foundation/files/Files.h"

namespace lumaro::test {

class FailingFileWriter final : public FileWriter {
 public:
  explicit FailingFileWriter(bool failing = true, int code = ENOSPC)
      : failing_(failing), code_(code) {}

  void setFailing(bool failing) { failing_ = failing; }
  int attempts() const { return attempts_; }

  Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override {
    ++attempts_;
    if (failing_) {
      return Unexpected<FileError>(FileError{"write", code_, path.string()});
    }
    return writeFileAtomically(path, contents, mode);
  }

 private:
  bool failing_;
  int code_;
  int attempts_ = 0;
};

}  // namespace lumaro::test
