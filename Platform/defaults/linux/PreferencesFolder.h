#pragma once

// The folder of domain files "<domain>.plist" (XML property lists) and its exclusive lock,
// which every process takes around reading, merging and replacing a domain file. Writes go
// through the injected FileWriter (atomic replacement). A domain file is read bounded and
// without blocking: what cannot be read as one (an unparsable file, a file past
// kFileSizeLimit, or anything but a regular file in its place: a FIFO, a link to a device, a
// folder) is unreadable, and is moved aside to "<domain>.plist.corrupt" (or ".corrupt-2", ...),
// never overwritten, or, where the folder is told so, left in place for another process to deal
// with. The first lock taken
// also sweeps the temporary files that killed writers left, by the system's wall clock, which
// the file times are in. Any thread, but one object is used
// by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "Foundation/files/Files.h"
#include "Platform/defaults/DefaultsBackend.h"

namespace lumaro::platform {

class PreferencesFolder {
 public:
  // What reading a domain file that cannot be parsed does with it.
  enum class UnparsableFile {
    keepAside,     // moves it aside; the domain then reads as empty
    leaveInPlace,  // leaves it where it is; the read fails with an unreadable-file error
  };

  // The largest domain file read: far past any settings domain (a whole configuration, with
  // the copy of it that the agent configuration keeps), and small enough to parse at once.
  static constexpr std::size_t kFileSizeLimit = 32u << 20;

  PreferencesFolder(std::filesystem::path folder, FileWriter& writer);

  // What reading a domain file that cannot be parsed does with it from now on; keepAside until
  // told otherwise.
  void setUnparsableFile(UnparsableFile unparsable) { unparsable_ = unparsable; }

  // The folder's exclusive advisory lock (flock on the folder itself, so no lock file is
  // left beside the domains); released with the object.
  class Lock {
   public:
    Lock() = default;
    explicit Lock(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

   private:
    FileDescriptor descriptor_;  // invalid when the folder does not exist: nothing to guard
  };
  // `createFolder`: make the folder (0700) when it is missing, for a write that follows.
  Expected<Lock, DefaultsError> lock(std::string_view domain, bool createFolder);

  struct Contents {
    PropertyListDictionary values;
    bool exists = false;
    // Set when the file was unreadable and was kept aside; the values are then empty. Its
    // failure says why, where it was not the contents: the bounded read's error, or the move's
    // when the file could not be moved.
    std::optional<DefaultsError> keptAside;
  };
  // Under the lock: the domain's file, or no values when there is none. An unreadable file left
  // in place fails the read (unreadableFile, no kept-aside path).
  Expected<Contents, DefaultsError> read(std::string_view domain);
  // Under the lock: replaces the domain's file with the values.
  Expected<void, DefaultsError> write(std::string_view domain,
                                      const PropertyListDictionary& values);
  // Under the lock: removes the domain's file (a missing file is fine).
  Expected<void, DefaultsError> remove(std::string_view domain);

  // What tells one version of a domain's file from another without reading it: an atomic
  // replacement gives the file a new inode, an edit in place a new size or new times.
  struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };
  // The domain's file as it is now (one stat); none when there is none, or it cannot be seen.
  std::optional<FileIdentity> identity(std::string_view domain) const;

  std::filesystem::path fileFor(std::string_view domain) const;
  const std::filesystem::path& path() const { return folder_; }

 private:
  DefaultsError keepAside(std::string_view domain);

  std::filesystem::path folder_;
  FileWriter& writer_;
  UnparsableFile unparsable_ = UnparsableFile::keepAside;
  bool swept_ = false;
};

}  // namespace lumaro::platform
