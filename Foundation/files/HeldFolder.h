#pragma once

// Folders held open. A held folder reaches its entries through its descriptor (the openat
// family) and follows no link among them, so renaming the path it was opened at, or putting a
// link in the place of it or of a folder above it, changes nothing about where its files are
// read and written. A service that checked its folders when it started holds them so for as
// long as it runs. Entry names are single names: "", ".", ".." and names with a "/" fail with
// EINVAL.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/files/Files.h"

namespace lumaro {

// The path's own form, lexically normal and without a trailing separator, as held folders are
// named and found.
std::filesystem::path plainPath(const std::filesystem::path& path);

class HeldFolder {
 public:
  // The folder at `path`, which must not itself be a link (ELOOP) and must be a folder (ENOTDIR).
  static Expected<HeldFolder, FileError> open(const std::filesystem::path& path);

  // The path it was opened at, for messages and for finding it; never used to reach it.
  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return descriptor_.get(); }

  // The folder `name` in this one; a link there is refused (ELOOP).
  Expected<HeldFolder, FileError> folder(std::string_view name) const;
  // Another descriptor of the same folder.
  Expected<HeldFolder, FileError> duplicate() const;

  // The folder's own status.
  Expected<struct stat, FileError> status() const;
  // The entry's status; a link's own.
  Expected<struct stat, FileError> status(std::string_view name) const;
  // The names of the entries, without "." and "..", in no particular order.
  Expected<std::vector<std::string>, FileError> entryNames() const;

  // Makes the folder `name` with exactly `mode`, whatever the umask; EEXIST when anything is
  // there already.
  Expected<void, FileError> makeFolder(std::string_view name, mode_t mode) const;
  // Opens the entry `name` (O_CLOEXEC added); a link is refused (ELOOP).
  Expected<FileDescriptor, FileError> openFile(std::string_view name, int flags) const;
  // readRegularFile's checks and bound, for the entry `name`; a link is refused (ELOOP).
  Expected<Bytes, FileError> readRegularFile(std::string_view name, std::size_t limit) const;
  // writeFileAtomically in this folder: a TemporaryFile made here with `mode`, written, flushed,
  // renamed over `name`; then the folder synced.
  Expected<void, FileError> writeAtomically(std::string_view name,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) const;
  // Sets the owner and group of the entry itself (a link's own).
  Expected<void, FileError> changeOwner(std::string_view name, uid_t owner, gid_t group) const;
  // Moves the entry `name` into `destination` as `newName`, where nothing may be yet (EEXIST).
  Expected<void, FileError> moveEntry(std::string_view name, const HeldFolder& destination,
                                      std::string_view newName) const;
  // Removes the entry `name`, which must not be a folder.
  Expected<void, FileError> removeFile(std::string_view name) const;

 private:
  HeldFolder(std::filesystem::path path, FileDescriptor descriptor);

  std::filesystem::path path_;
  FileDescriptor descriptor_;
};

// The folders a process holds, by the paths they were opened at. A path at or beneath a held
// folder is reached from the deepest such folder, each further folder opened without following
// a link; a path beneath none is refused (EPERM). As a file writer, it writes only there.
class HeldFolders final : public FileWriter {
 public:
  void hold(HeldFolder folder);

  // The folder at `path` (absolute, as the held folders' paths are).
  Expected<HeldFolder, FileError> folder(const std::filesystem::path& path) const;

  // Writes the file in its folder, reached as folder() reaches it.
  Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override;

 private:
  std::vector<HeldFolder> folders_;
};

}  // namespace lumaro
