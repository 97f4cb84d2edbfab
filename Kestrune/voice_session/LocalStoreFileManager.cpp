#include "Kestrune/voice_session/LocalStoreFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "Platform/trash/Trash.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Bytes;
using lumaro::Expected;
using lumaro::FileError;
using lumaro::Unexpected;

namespace {

Unexpected<FileError> storeFileFailure(std::string operation, const fs::path& path,
                                       int code = errno) {
  return Unexpected<FileError>(FileError{std::move(operation), code, path.string()});
}

}  // namespace

bool LocalStoreFileManager::fileExists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool LocalStoreFileManager::isDirectory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Expected<LocalStoreItemAttributes, FileError> LocalStoreFileManager::attributesOfItem(
    const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return storeFileFailure("lstat", path);
  }
  return LocalStoreItemAttributes{S_ISDIR(info.st_mode), S_ISLNK(info.st_mode),
                                  S_ISREG(info.st_mode), static_cast<std::int64_t>(info.st_size)};
}

Expected<std::vector<LocalStoreEntry>, FileError> LocalStoreFileManager::contentsOfDirectory(
    const fs::path& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
  if (!directory) {
    return storeFileFailure("opendir", folder);
  }
  std::vector<LocalStoreEntry> entries;
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(directory.get());
    if (item == nullptr) {
      if (errno != 0) {
        return storeFileFailure("readdir", folder);
      }
      break;
    }
    LocalStoreEntry entry{item->d_name};
    if (entry.name == "." || entry.name == "..") {
      continue;
    }
    struct stat info {};
    if (::fstatat(::dirfd(directory.get()), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.isDirectory = S_ISDIR(info.st_mode);
      entry.isSymbolicLink = S_ISLNK(info.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Expected<void, FileError> LocalStoreFileManager::createDirectory(const fs::path& folder,
                                                                 mode_t mode) {
  return lumaro::createDirectories(folder, mode);
}

Expected<void, FileError> LocalStoreFileManager::setPermissions(const fs::path& path, mode_t mode) {
  return lumaro::setPermissionsNoFollow(path, mode);
}

Expected<void, FileError> LocalStoreFileManager::moveItem(const fs::path& source,
                                                          const fs::path& destination) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return storeFileFailure("rename", source);
  }
  // A file system without the no-replace flag: check for an entry first.
  struct stat existing {};
  if (::lstat(destination.c_str(), &existing) == 0) {
    return storeFileFailure("rename", destination, EEXIST);
  }
  if (::rename(source.c_str(), destination.c_str()) != 0) {
    return storeFileFailure("rename", source);
  }
  return {};
}

Expected<Bytes, FileError> LocalStoreFileManager::contentsOfFile(const fs::path& path) {
  return lumaro::readFile(path);
}

Expected<void, FileError> LocalStoreFileManager::writeFileAtomically(
    const fs::path& path, std::span<const std::uint8_t> contents, mode_t mode) {
  return lumaro::writeFileAtomically(path, contents, mode);
}

Expected<lumaro::FileDescriptor, FileError> LocalStoreFileManager::openForReading(
    const fs::path& path) {
  lumaro::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isValid()) {
    return storeFileFailure("open", path);
  }
  return fd;
}

Expected<Bytes, FileError> LocalStoreFileManager::readChunk(int descriptor, std::size_t maximum,
                                                            const fs::path& path) {
  Bytes chunk(maximum);
  while (true) {
    const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return storeFileFailure("read", path);
    }
    chunk.resize(static_cast<std::size_t>(count));
    return chunk;
  }
}

Expected<void, FileError> LocalStoreFileManager::trashItem(const fs::path& path) {
  if (trash_ == nullptr) {
    return storeFileFailure("trash", path, ENOENT);
  }
  auto moved = trash_->trashItem(path);
  if (!moved) {
    return Unexpected<FileError>(moved.error());
  }
  return {};
}

}  // namespace kestrune
