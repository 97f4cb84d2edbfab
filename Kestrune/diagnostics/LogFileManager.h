#pragma once

// The file-system calls of the diagnostic logger. The members are the real POSIX calls; tests
// derive and override one to make a single step fail (CI runs as root: permissions cannot).
// Never follows a symbolic link at a path it opens or re-modes; every descriptor is
// close-on-exec. Used on the logger's queue (and by its start-up); no state of its own.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"

namespace kestrune {

// What retention reads of a folder entry (the entry itself, not a link's target).
struct LogItemAttributes {
  bool isRegularFile = false;
  bool isSymbolicLink = false;
  std::optional<lumaro::Date> modificationDate;
  std::optional<std::int64_t> size;
};

class LogFileManager {
 public:
  virtual ~LogFileManager() = default;

  // Creates the folder with its missing parents; folders it creates get `mode`.
  virtual lumaro::Expected<void, lumaro::FileError> createDirectory(
      const std::filesystem::path& folder, mode_t mode);
  // A link at the path is refused (ELOOP).
  virtual lumaro::Expected<void, lumaro::FileError> setPermissions(
      const std::filesystem::path& path, mode_t mode);
  // Renames the item; an entry already at `destination` is left alone (EEXIST).
  virtual lumaro::Expected<void, lumaro::FileError> moveItem(
      const std::filesystem::path& source, const std::filesystem::path& destination);
  // Writes a new file with the given contents. It appears under its name only whole: the
  // contents go to a temporary file beside it (named and locked as atomic writes do), which is
  // then renamed without replacing; an existing entry at `path` is left alone and the call
  // fails with EEXIST.
  virtual lumaro::Expected<void, lumaro::FileError> createNewFile(
      const std::filesystem::path& path, std::span<const std::uint8_t> contents, mode_t mode);
  // Appends every byte to the file, creating it with mode 0600 when missing. Bytes written
  // before a failure stay in the file.
  virtual lumaro::Expected<void, lumaro::FileError> append(const std::filesystem::path& path,
                                                           std::span<const std::uint8_t> bytes);
  // Writes every byte to an open file (lumaro::writeAll): the one step through which the two
  // calls above put bytes into a file.
  virtual lumaro::Expected<void, lumaro::FileError> writeContents(
      int descriptor, std::span<const std::uint8_t> bytes, const std::filesystem::path& path);
  // The file's last byte; nothing when it is empty or cannot be read.
  virtual std::optional<std::uint8_t> lastByte(const std::filesystem::path& path);
  virtual lumaro::Expected<void, lumaro::FileError> removeItem(const std::filesystem::path& path);
  // The file's size; nothing when it cannot be read.
  virtual std::optional<std::uint64_t> fileSize(const std::filesystem::path& path);
  // The names of every entry of the folder, hidden ones included, in the system's order.
  virtual lumaro::Expected<std::vector<std::string>, lumaro::FileError> contentsOfDirectory(
      const std::filesystem::path& folder);
  virtual lumaro::Expected<LogItemAttributes, lumaro::FileError> attributesOfItem(
      const std::filesystem::path& path);
};

// Opens `path` (creating it with mode 0600 when `create` is set), not following a link, and
// takes a whole-file flock(2) of the given operation (LOCK_SH / LOCK_EX, optionally LOCK_NB).
// A blocking wait interrupted by a signal waits again. flock locks belong to the open file
// description, so closing another descriptor of the same file never drops them.
lumaro::Expected<lumaro::FileDescriptor, lumaro::FileError> openLocked(
    const std::filesystem::path& path, int openFlags, int lockOperation);

}  // namespace kestrune
