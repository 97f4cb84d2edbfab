#include "Foundation/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "Foundation/files/FileSteps.h"

namespace lumaro {

namespace fs = std::filesystem;

std::string FileError::description() const {
  return operation + " " + path + ": " + std::strerror(code);
}

SystemError systemError(const FileError& error) {
  return {std::string(kPosixErrorDomain), error.code, error.description()};
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset(other.release());
  }
  return *this;
}

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
}

using file_steps::failure;

// Unique within the process by the counter; the nonce, drawn from the system once per process,
// keeps a later process with the same id off the names a killed one left.
std::string file_steps::temporaryName(std::string_view name) {
  static std::atomic<unsigned> counter{0};
  static const unsigned processNonce = std::random_device()();
  return fmt::format(".{}.tmp-{}-{}-{}", name, ::getpid(), counter++, processNonce);
}

Expected<void, FileError> writeAll(int fd, std::span<const std::uint8_t> bytes,
                                   const std::string& pathForErrors) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return failure("write", pathForErrors);
    }
    if (n == 0) {
      return failure("write", pathForErrors, EIO);
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

TemporaryFile::TemporaryFile(Place place, fs::path target, fs::path path, FileDescriptor descriptor)
    : place_(std::move(place)),
      target_(std::move(target)),
      path_(std::move(path)),
      descriptor_(std::move(descriptor)) {}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : place_(std::move(other.place_)),
      target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      descriptor_(std::move(other.descriptor_)),
      committed_(std::exchange(other.committed_, true)) {}

TemporaryFile::~TemporaryFile() {
  if (!committed_) {
    ::unlinkat(place_.folder, place_.temporaryEntry.c_str(), 0);
  }
}

Expected<TemporaryFile, FileError> TemporaryFile::create(const fs::path& path, mode_t mode) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path temporary = folder / file_steps::temporaryName(path.filename().string());
  Place place{AT_FDCWD, temporary.native(), path.native()};
  return make(std::move(place), path, std::move(temporary), mode);
}

Expected<TemporaryFile, FileError> TemporaryFile::createIn(int folder, const fs::path& folderPath,
                                                           std::string_view name, mode_t mode) {
  std::string temporary = file_steps::temporaryName(name);
  fs::path path = folderPath / temporary;
  Place place{folder, std::move(temporary), std::string(name)};
  return make(std::move(place), folderPath / name, std::move(path), mode);
}

Expected<TemporaryFile, FileError> TemporaryFile::make(Place place, fs::path target, fs::path path,
                                                       mode_t mode) {
  FileDescriptor fd(::openat(place.folder, place.temporaryEntry.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  // From here on the destructor removes the file on every failure.
  TemporaryFile file(std::move(place), std::move(target), std::move(path), std::move(fd));
  // Nobody else can hold it yet: a sweep removes only files older than a minute.
  if (::flock(file.descriptor(), LOCK_EX | LOCK_NB) != 0) {
    return failure("flock", file.path());
  }
  if (::fchmod(file.descriptor(), mode) != 0) {
    return failure("fchmod", file.path());
  }
  return file;
}

Expected<void, FileError> TemporaryFile::commit(Existing existing) {
  if (::fsync(descriptor()) != 0) {
    return failure("fsync", path_);
  }
  const unsigned flags = existing == Existing::keep ? RENAME_NOREPLACE : 0;
  if (::renameat2(place_.folder, place_.temporaryEntry.c_str(), place_.folder,
                  place_.targetEntry.c_str(), flags) != 0) {
    return failure("rename", target_);
  }
  committed_ = true;
  descriptor_.reset();
  syncFolder();
  return {};
}

// Best effort: the file is in place whether or not its folder's entry reaches the disk now.
void TemporaryFile::syncFolder() const {
  if (place_.folder != AT_FDCWD) {
    ::fsync(place_.folder);
    return;
  }
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.isValid()) {
    ::fsync(dir.get());
  }
}

Expected<void, FileError> file_steps::writeAndReplace(Expected<TemporaryFile, FileError> created,
                                                      std::span<const std::uint8_t> contents) {
  if (!created) {
    return Unexpected<FileError>(created.error());
  }
  if (auto written = writeAll(created->descriptor(), contents, created->path().string());
      !written) {
    return written;
  }
  return created->commit(TemporaryFile::Existing::replace);
}

Expected<void, FileError> writeFileAtomically(const fs::path& path,
                                              std::span<const std::uint8_t> contents, mode_t mode) {
  return file_steps::writeAndReplace(TemporaryFile::create(path, mode), contents);
}

// ".<name>.tmp-<pid>-<n>-<random>", each number in decimal.
bool isTemporaryFileName(std::string_view name) {
  const auto marker = name.rfind(".tmp-");
  if (!name.starts_with('.') || marker == std::string_view::npos || marker < 2) {
    return false;
  }
  std::string_view numbers = name.substr(marker + 5);
  for (int field = 0; field < 3; ++field) {
    std::size_t digits = 0;
    while (digits < numbers.size() && numbers[digits] >= '0' && numbers[digits] <= '9') {
      ++digits;
    }
    if (digits == 0) {
      return false;
    }
    numbers.remove_prefix(digits);
    if (field < 2) {
      if (!numbers.starts_with('-')) {
        return false;
      }
      numbers.remove_prefix(1);
    }
  }
  return numbers.empty();
}

namespace {

// Removes one temporary file if it is a regular file, old enough, and no writer holds its lock;
// the name must still lead to the file that was inspected.
bool removeIfStale(const fs::path& path, Date cutoff) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat opened {};
  if (!fd.isValid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    return false;
  }
  const Date changed = Date::fromUnixSeconds(static_cast<double>(opened.st_mtim.tv_sec) +
                                             static_cast<double>(opened.st_mtim.tv_nsec) / 1e9);
  if (!(changed < cutoff) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

std::size_t removeStaleTemporaryFiles(const fs::path& folder, const Clock& clock) {
  return removeStaleFiles(folder, clock, isTemporaryFileName);
}

std::size_t removeStaleFiles(const fs::path& folder, const Clock& clock,
                             const std::function<bool(std::string_view name)>& isLeftover) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
  if (!directory) {
    return 0;
  }
  // File times are wall time, so this compares them with the clock's wall time.
  const Date cutoff = clock.now().addingSeconds(-toSeconds(kStaleTemporaryFileAge));
  std::size_t removed = 0;
  while (const dirent* item = ::readdir(directory.get())) {
    if (isLeftover(item->d_name) && removeIfStale(folder / item->d_name, cutoff)) {
      ++removed;
    }
  }
  return removed;
}

Expected<Bytes, FileError> readFile(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  return readAll(fd.get(), path);
}

Expected<Bytes, FileError> readRegularFile(const fs::path& path, std::size_t limit) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  return file_steps::readOpenRegularFile(fd.get(), path, limit);
}

Expected<Bytes, FileError> file_steps::readOpenRegularFile(int fd, const fs::path& path,
                                                           std::size_t limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return failure("fstat", path);
  }
  if (!S_ISREG(info.st_mode)) {
    return failure("fstat", path, EINVAL);
  }
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) {
    return failure("read", path, EFBIG);
  }
  Bytes contents;
  contents.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  while (contents.size() <= limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - contents.size());
    const ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return failure("read", path);
    }
    if (n == 0) {
      return contents;
    }
    contents.insert(contents.end(), buffer, buffer + n);
  }
  return failure("read", path, EFBIG);
}

Expected<Bytes, FileError> readAll(int fd, const fs::path& pathForErrors) {
  Bytes contents;
  std::uint8_t buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return failure("read", pathForErrors);
    }
    if (n == 0)
      break;
    contents.insert(contents.end(), buffer, buffer + n);
  }
  return contents;
}

Expected<void, FileError> createDirectories(const fs::path& path, mode_t mode) {
  if (path.empty()) {
    return {};
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      return {};
    return failure("mkdir", path, ENOTDIR);
  }
  if (path.has_parent_path() && path.parent_path() != path) {
    if (auto parent = createDirectories(path.parent_path(), mode); !parent) {
      return parent;
    }
  }
  if (::mkdir(path.c_str(), mode) == 0) {
    ::chmod(path.c_str(), mode);  // the umask may have narrowed it
  } else if (errno != EEXIST) {
    return failure("mkdir", path);
  }
  return {};
}

Expected<void, FileError> checkOwnFolder(const fs::path& path) {
  // A trailing separator would make lstat follow a link to the folder it names.
  const fs::path entry = path.has_filename() ? path : path.parent_path();
  struct stat info {};
  if (::lstat(entry.c_str(), &info) != 0) {
    return failure("lstat", entry);
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return failure("lstat", entry, EPERM);
  }
  return {};
}

Expected<void, FileError> setPermissionsNoFollow(const fs::path& path, mode_t mode) {
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) {
    return {};
  }
  if (errno != EOPNOTSUPP) {
    return failure("chmod", path);
  }
  // The C library refuses a link this way, and also any file when it cannot reach /proc: then
  // the entry is looked at first.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return failure("chmod", path);
  }
  if (S_ISLNK(info.st_mode)) {
    return failure("chmod", path, ELOOP);
  }
  if (::chmod(path.c_str(), mode) != 0) {
    return failure("chmod", path);
  }
  return {};
}

Expected<FileDescriptor, FileError> openNoFollow(const fs::path& path, int flags, mode_t mode) {
  FileDescriptor fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  return fd;
}

}  // namespace lumaro
