#pragma once

// The file-system calls of the transcript archive and the recording store. The members are the
// real POSIX calls; tests derive and override one to make a single step fail (CI runs as root:
// permissions cannot). No state of its own besides the trash it moves items into; used on the
// stores' queues, one call at a time per store.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/files/Files.h"

namespace lumaro::platform {
class Trash;
}

namespace kestrune {

// What a listing says of one entry, read from the entry itself (a link is not followed).
struct LocalStoreEntry {
  std::string name;
  bool isDirectory = false;  // false too when the entry's attributes cannot be read
  bool isSymbolicLink = false;
  friend bool operator==(const LocalStoreEntry&, const LocalStoreEntry&) = default;
};

// The attributes of an item itself (a link is not followed).
struct LocalStoreItemAttributes {
  bool isDirectory = false;
  bool isSymbolicLink = false;
  bool isRegularFile = false;
  std::int64_t size = 0;
  friend bool operator==(const LocalStoreItemAttributes&,
                         const LocalStoreItemAttributes&) = default;
};

class LocalStoreFileManager {
 public:
  // `trash` receives moved items and outlives the manager; without one, trashItem() fails.
  explicit LocalStoreFileManager(const lumaro::platform::Trash* trash = nullptr) : trash_(trash) {}
  virtual ~LocalStoreFileManager() = default;

  // Whether something is at the path, a link followed (a link to nothing is nothing).
  virtual bool fileExists(const std::filesystem::path& path);
  // Whether a folder is at the path, a link followed; false when it cannot be read.
  virtual bool isDirectory(const std::filesystem::path& path);
  virtual lumaro::Expected<LocalStoreItemAttributes, lumaro::FileError> attributesOfItem(
      const std::filesystem::path& path);
  // Every entry of the folder, hidden ones included, in the system's order.
  virtual lumaro::Expected<std::vector<LocalStoreEntry>, lumaro::FileError> contentsOfDirectory(
      const std::filesystem::path& folder);
  // Creates the folder with its missing parents; folders it creates get `mode`.
  virtual lumaro::Expected<void, lumaro::FileError> createDirectory(
      const std::filesystem::path& folder, mode_t mode);
  // Sets the mode of the item itself: a link at the path is refused (ELOOP), so a store never
  // re-modes, nor then writes into, a folder a link leads out of its tree to.
  virtual lumaro::Expected<void, lumaro::FileError> setPermissions(
      const std::filesystem::path& path, mode_t mode);
  // Renames the item; an item already at `destination` is left alone (EEXIST).
  virtual lumaro::Expected<void, lumaro::FileError> moveItem(
      const std::filesystem::path& source, const std::filesystem::path& destination);
  // The whole file, a link followed.
  virtual lumaro::Expected<lumaro::Bytes, lumaro::FileError> contentsOfFile(
      const std::filesystem::path& path);
  // Replaces the file whole (lumaro::writeFileAtomically): readers see the old or the new bytes.
  virtual lumaro::Expected<void, lumaro::FileError> writeFileAtomically(
      const std::filesystem::path& path, std::span<const std::uint8_t> contents, mode_t mode);
  virtual lumaro::Expected<lumaro::FileDescriptor, lumaro::FileError> openForReading(
      const std::filesystem::path& path);
  // Up to `maximum` bytes from the open file; none at its end.
  virtual lumaro::Expected<lumaro::Bytes, lumaro::FileError> readChunk(
      int descriptor, std::size_t maximum, const std::filesystem::path& path);
  // Moves the item (a link itself, not its target) into the user's trash.
  virtual lumaro::Expected<void, lumaro::FileError> trashItem(const std::filesystem::path& path);

 private:
  const lumaro::platform::Trash* trash_;
};

}  // namespace kestrune
