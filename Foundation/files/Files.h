#pragma once

// File helpers: atomic writes (temporary file with the final mode, write, flush, rename, sync
// the folder) so a crash never leaves half a file; opening without following links; and the
// writer interface that stores take, so tests can inject a failing one.

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"

namespace lumaro {

// An OS error from a file operation: the failing step and errno.
struct FileError {
  std::string operation;  // "open", "write", "fsync", "rename", ...
  int code = 0;           // errno
  std::string path;

  std::string description() const;
  friend bool operator==(const FileError&, const FileError&) = default;
};

// Writes a whole file atomically with the given mode (applied from the first byte, whatever
// the umask). The folder must exist.
Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> contents,
                                              mode_t mode = 0600);

Expected<Bytes, FileError> readFile(const std::filesystem::path& path);

// Creates the folder and its missing parents; folders it creates get `mode`.
Expected<void, FileError> createDirectories(const std::filesystem::path& path, mode_t mode = 0700);

// A move-only file descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool isValid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// open(2) with O_NOFOLLOW | O_CLOEXEC added: a symbolic link at `path` is refused (ELOOP).
Expected<FileDescriptor, FileError> openNoFollow(const std::filesystem::path& path, int flags,
                                                 mode_t mode = 0600);

// Writes every byte, retrying short writes and interruptions.
Expected<void, FileError> writeAll(int fd, std::span<const std::uint8_t> bytes,
                                   const std::string& pathForErrors = {});

// The stores' way to put a file on disk; tests inject one that fails.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                                    std::span<const std::uint8_t> contents,
                                                    mode_t mode) = 0;
};

class AtomicFileWriter final : public FileWriter {
 public:
  Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override {
    return writeFileAtomically(path, contents, mode);
  }
};

}  // namespace lumaro
