#include "Foundation/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace lumaro {

namespace fs = std::filesystem;

std::string FileError::description() const {
  return operation + " " + path + ": " + std::strerror(code);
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

namespace {

Unexpected<FileError> failure(std::string operation, const fs::path& path, int code = errno) {
  return Unexpected<FileError>(FileError{std::move(operation), code, path.string()});
}

std::string temporaryName(const fs::path& path) {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  return fmt::format(".{}.tmp-{}-{}-{}", path.filename().string(), ::getpid(), counter++, device());
}

}  // namespace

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
    written += static_cast<std::size_t>(n);
  }
  return {};
}

Expected<void, FileError> writeFileAtomically(const fs::path& path,
                                              std::span<const std::uint8_t> contents, mode_t mode) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::path temporary = folder / temporaryName(path);
  FileDescriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.isValid()) {
    return failure("open", temporary);
  }
  auto cleanUp = [&] { ::unlink(temporary.c_str()); };
  if (::fchmod(fd.get(), mode) != 0) {
    auto error = failure("fchmod", temporary);
    cleanUp();
    return error;
  }
  if (auto written = writeAll(fd.get(), contents, temporary.string()); !written) {
    cleanUp();
    return written;
  }
  if (::fsync(fd.get()) != 0) {
    auto error = failure("fsync", temporary);
    cleanUp();
    return error;
  }
  fd.reset();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    auto error = failure("rename", path);
    cleanUp();
    return error;
  }
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.isValid()) {
    ::fsync(dir.get());
  }
  return {};
}

Expected<Bytes, FileError> readFile(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  Bytes contents;
  std::uint8_t buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return failure("read", path);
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

Expected<FileDescriptor, FileError> openNoFollow(const fs::path& path, int flags, mode_t mode) {
  FileDescriptor fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  return fd;
}

}  // namespace lumaro
