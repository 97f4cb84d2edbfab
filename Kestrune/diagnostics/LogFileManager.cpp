#include "Kestrune/diagnostics/LogFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Expected;
using lumaro::FileDescriptor;
using lumaro::FileError;
using lumaro::Unexpected;

namespace {

Unexpected<FileError> failure(std::string operation, const fs::path& path, int code = errno) {
  return Unexpected<FileError>(FileError{std::move(operation), code, path.string()});
}

lumaro::Date dateOf(const struct timespec& time) {
  return lumaro::Date::fromUnixSeconds(static_cast<double>(time.tv_sec) +
                                       static_cast<double>(time.tv_nsec) / 1e9);
}

}  // namespace

Expected<void, FileError> LogFileManager::createDirectory(const fs::path& folder, mode_t mode) {
  return lumaro::createDirectories(folder, mode);
}

Expected<void, FileError> LogFileManager::setPermissions(const fs::path& path, mode_t mode) {
  return lumaro::setPermissionsNoFollow(path, mode);
}

Expected<void, FileError> LogFileManager::moveItem(const fs::path& source,
                                                   const fs::path& destination) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    return failure("rename", source);
  }
  return {};
}

Expected<void, FileError> LogFileManager::createNewFile(const fs::path& path,
                                                        std::span<const std::uint8_t> contents,
                                                        mode_t mode) {
  // A process killed before the last byte leaves only a temporary file, never a file under
  // this name that readers would refuse.
  auto file = lumaro::TemporaryFile::create(path, mode);
  if (!file) {
    return Unexpected<FileError>(file.error());
  }
  if (auto written = writeContents(file->descriptor(), contents, file->path()); !written) {
    return written;
  }
  return file->commit(lumaro::TemporaryFile::Existing::keep);
}

Expected<void, FileError> LogFileManager::append(const fs::path& path,
                                                 std::span<const std::uint8_t> bytes) {
  auto fd = lumaro::openNoFollow(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!fd) {
    return Unexpected<FileError>(fd.error());
  }
  return writeContents(fd->get(), bytes, path);
}

Expected<void, FileError> LogFileManager::writeContents(int descriptor,
                                                        std::span<const std::uint8_t> bytes,
                                                        const fs::path& path) {
  return lumaro::writeAll(descriptor, bytes, path.string());
}

std::optional<std::uint8_t> LogFileManager::lastByte(const fs::path& path) {
  auto fd = lumaro::openNoFollow(path, O_RDONLY);
  struct stat info {};
  if (!fd || ::fstat(fd->get(), &info) != 0 || info.st_size <= 0) {
    return std::nullopt;
  }
  std::uint8_t byte = 0;
  if (::pread(fd->get(), &byte, 1, info.st_size - 1) != 1) {
    return std::nullopt;
  }
  return byte;
}

Expected<void, FileError> LogFileManager::removeItem(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) {
    return failure("unlink", path);
  }
  return {};
}

std::optional<std::uint64_t> LogFileManager::fileSize(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

Expected<std::vector<std::string>, FileError> LogFileManager::contentsOfDirectory(
    const fs::path& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
  if (!directory) {
    return failure("opendir", folder);
  }
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(directory.get());
    if (item == nullptr) {
      if (errno != 0) {
        return failure("readdir", folder);
      }
      break;
    }
    std::string name = item->d_name;
    if (name != "." && name != "..") {
      names.push_back(std::move(name));
    }
  }
  return names;
}

Expected<LogItemAttributes, FileError> LogFileManager::attributesOfItem(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return failure("lstat", path);
  }
  return LogItemAttributes{S_ISREG(info.st_mode), S_ISLNK(info.st_mode), dateOf(info.st_mtim),
                           static_cast<std::int64_t>(info.st_size)};
}

Expected<FileDescriptor, FileError> openLocked(const fs::path& path, int openFlags,
                                               int lockOperation) {
  auto fd = lumaro::openNoFollow(path, openFlags, 0600);
  if (!fd) {
    return fd;
  }
  while (::flock(fd->get(), lockOperation) != 0) {
    if (errno == EINTR && (lockOperation & LOCK_NB) == 0) {
      continue;
    }
    return failure("flock", path);
  }
  return fd;
}

}  // namespace kestrune
