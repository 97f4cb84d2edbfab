#pragma once

// File helpers: atomic writes (temporary file with the final mode, write, flush, rename, sync
// the folder) so a crash never leaves half a file; the sweep of the temporary files that killed
// writers left; opening without following links; and the writer interface that stores take, so
// tests can inject a failing one.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Foundation/Time.h"

namespace lumaro {

// An OS error from a file operation: the failing step and errno.
struct FileError {
  std::string operation;  // "open", "write", "fsync", "rename", ...
  int code = 0;           // errno
  std::string path;

  std::string description() const;
  friend bool operator==(const FileError&, const FileError&) = default;
};

// The file operation's failure as a system error: errno in the POSIX domain, with the
// description for its text.
SystemError systemError(const FileError& error);

// Writes a whole file atomically with the given mode (applied from the first byte, whatever
// the umask). The folder must exist.
Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> contents,
                                              mode_t mode = 0600);

Expected<Bytes, FileError> readFile(const std::filesystem::path& path);
// Reads an open file from its current offset to its end.
Expected<Bytes, FileError> readAll(int fd, const std::filesystem::path& pathForErrors);

// Reads a whole regular file of at most `limit` bytes, for a file named from outside. It is
// opened without blocking, so a FIFO or a device never stalls the caller, and checked on the
// open descriptor: anything but a regular file fails ("fstat", EINVAL), as does a file whose
// size is past the limit or that grows past it while read ("read", EFBIG); at most limit + 1
// bytes are ever read.
Expected<Bytes, FileError> readRegularFile(const std::filesystem::path& path, std::size_t limit);

// Creates the folder and its missing parents; folders it creates get `mode`.
Expected<void, FileError> createDirectories(const std::filesystem::path& path, mode_t mode = 0700);

// Whether `path` is a folder of the process's effective user that no one else may write, looked
// at itself: a link there is never followed. Fails with the error of looking (ENOENT when
// missing), or EPERM for a link, any other kind of file, another owner, or a mode that lets the
// group or others write.
Expected<void, FileError> checkOwnFolder(const std::filesystem::path& path);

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

// chmod(2) of the entry itself: a symbolic link at `path` is refused (ELOOP), never followed,
// so a link planted in one of the system's folders does not re-mode a file elsewhere.
Expected<void, FileError> setPermissionsNoFollow(const std::filesystem::path& path, mode_t mode);

// Writes every byte, retrying short writes and interruptions; a write that makes no progress
// fails with EIO.
Expected<void, FileError> writeAll(int fd, std::span<const std::uint8_t> bytes,
                                   const std::string& pathForErrors = {});

// The temporary file of an atomic write: ".<name>.tmp-<pid>-<n>-<random>" beside the file it
// becomes, made with the final mode and held under an exclusive flock from its creation until
// it is renamed into place or removed, so a sweep tells a live writer's file from one that a
// killed writer left. Removed on destruction unless committed. One thread at a time.
class TemporaryFile {
 public:
  // Creates and locks the temporary file for `path`, whose folder must exist.
  static Expected<TemporaryFile, FileError> create(const std::filesystem::path& path, mode_t mode);
  // Creates and locks the temporary file for the entry `name` (a single name) of the folder open
  // at `folder`, reached through that descriptor from creation to commit and removal; the
  // descriptor must outlive the file. `folderPath` names the folder in path() and in errors.
  static Expected<TemporaryFile, FileError> createIn(int folder,
                                                     const std::filesystem::path& folderPath,
                                                     std::string_view name, mode_t mode);
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  int descriptor() const { return descriptor_.get(); }
  const std::filesystem::path& path() const { return path_; }

  enum class Existing { replace, keep };
  // Flushes the file to disk and renames it to its final name, still locked; then syncs the
  // folder. With `Existing::keep` an entry already at the final name stays and the commit fails
  // with EEXIST.
  Expected<void, FileError> commit(Existing existing);

 private:
  // Where the file is made: the folder the *at calls start from, and the names they take there.
  struct Place {
    int folder;
    std::string temporaryEntry;
    std::string targetEntry;
  };

  TemporaryFile(Place place, std::filesystem::path target, std::filesystem::path path,
                FileDescriptor descriptor);
  static Expected<TemporaryFile, FileError> make(Place place, std::filesystem::path target,
                                                 std::filesystem::path path, mode_t mode);
  void syncFolder() const;

  Place place_;
  std::filesystem::path target_;
  std::filesystem::path path_;
  FileDescriptor descriptor_;
  bool committed_ = false;
};

// Whether a folder entry's name is one that TemporaryFile gives.
bool isTemporaryFileName(std::string_view name);

// Temporary files younger than this may belong to a writer that has not locked its file yet.
inline constexpr Duration kStaleTemporaryFileAge = fromSeconds(60);

// Removes the temporary files in `folder` that no writer holds and that were last changed more
// than kStaleTemporaryFileAge before the clock's wall time (file times are wall time). A store
// calls it once when it first opens its folder in a process, with its own clock; process ids in
// the names prove nothing, since they are reused. Best effort: entries it cannot inspect stay.
// Returns how many it removed.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, const Clock& clock);
// The same sweep over the files whose names `isLeftover` accepts: the files of another kind that
// a killed run leaves, named for that run alone.
std::size_t removeStaleFiles(const std::filesystem::path& folder, const Clock& clock,
                             const std::function<bool(std::string_view name)>& isLeftover);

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
