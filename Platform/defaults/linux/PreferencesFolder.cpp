#include "Platform/defaults/linux/PreferencesFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {

namespace fs = std::filesystem;

namespace {

DefaultsError errorOf(DefaultsErrorKind kind, std::string_view domain, std::string operation,
                      const fs::path& path, int code) {
  return DefaultsError{kind,
                       std::string(domain),
                       systemError(FileError{std::move(operation), code, path.string()}),
                       {}};
}

// What the bounded read refuses for what is in the file's place, not for failing to read it:
// anything but a regular file (a FIFO, a device, a folder, a socket) and a file past the limit.
bool isUnreadableFile(const FileError& error) {
  return (error.operation == "fstat" && error.code == EINVAL) ||
         (error.operation == "read" && error.code == EFBIG) ||
         (error.operation == "open" && error.code == ENXIO);
}

}  // namespace

PreferencesFolder::PreferencesFolder(fs::path folder, FileWriter& writer)
    : folder_(std::move(folder)), writer_(writer) {}

fs::path PreferencesFolder::fileFor(std::string_view domain) const {
  return folder_ / (std::string(domain) + ".plist");
}

std::optional<PreferencesFolder::FileIdentity> PreferencesFolder::identity(
    std::string_view domain) const {
  struct stat info {};
  if (::stat(fileFor(domain).c_str(), &info) != 0) {
    return std::nullopt;
  }
  constexpr std::int64_t kNanoseconds = 1'000'000'000;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_size),
                      info.st_mtim.tv_sec * kNanoseconds + info.st_mtim.tv_nsec,
                      info.st_ctim.tv_sec * kNanoseconds + info.st_ctim.tv_nsec};
}

Expected<PreferencesFolder::Lock, DefaultsError> PreferencesFolder::lock(std::string_view domain,
                                                                         bool createFolder) {
  if (createFolder) {
    if (auto created = createDirectories(folder_, 0700); !created) {
      return unexpected(DefaultsError{
          DefaultsErrorKind::writeFailed, std::string(domain), systemError(created.error()), {}});
    }
  }
  int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT && !createFolder) {
      return Lock();
    }
    return unexpected(errorOf(DefaultsErrorKind::lockFailed, domain, "open", folder_, errno));
  }
  FileDescriptor descriptor(fd);
  while (::flock(descriptor.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      return unexpected(errorOf(DefaultsErrorKind::lockFailed, domain, "flock", folder_, errno));
    }
  }
  if (!std::exchange(swept_, true)) {
    removeStaleTemporaryFiles(folder_, SystemClock());
  }
  return Lock(std::move(descriptor));
}

Expected<PreferencesFolder::Contents, DefaultsError> PreferencesFolder::read(
    std::string_view domain) {
  fs::path file = fileFor(domain);
  // Opened without blocking and checked on the descriptor, so a FIFO or a link to a device in
  // the file's place never stalls the caller nor fills its memory.
  auto bytes = readRegularFile(file, kFileSizeLimit);
  std::optional<SystemError> unreadable;
  if (!bytes) {
    const FileError& error = bytes.error();
    if (error.code == ENOENT && error.operation == "open") {
      return Contents{};
    }
    if (!isUnreadableFile(error)) {
      return unexpected(DefaultsError{
          DefaultsErrorKind::readFailed, std::string(domain), systemError(error), {}});
    }
    unreadable = systemError(error);
  } else if (auto parsed = parsePropertyListXml(*bytes); parsed && parsed->isDictionary()) {
    return Contents{*parsed->asDictionary(), true, std::nullopt};
  }
  if (unparsable_ == UnparsableFile::leaveInPlace) {
    return unexpected(
        DefaultsError{DefaultsErrorKind::unreadableFile, std::string(domain), unreadable, {}});
  }
  DefaultsError aside = keepAside(domain);
  if (!aside.failure) {
    aside.failure = unreadable;  // set aside: what made it unreadable, if not its contents
  }
  return Contents{{}, false, std::move(aside)};
}

DefaultsError PreferencesFolder::keepAside(std::string_view domain) {
  fs::path file = fileFor(domain);
  DefaultsError error{DefaultsErrorKind::unreadableFile, std::string(domain), {}, {}};
  for (int attempt = 1; attempt <= 100; ++attempt) {
    fs::path aside = file;
    aside += attempt == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(attempt);
    // RENAME_NOREPLACE: an earlier kept-aside file is never overwritten.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      error.keptAsidePath = aside;
      return error;
    }
    if (errno != EEXIST) {
      error.failure = systemError(FileError{"rename", errno, file.string()});
      break;
    }
  }
  if (!error.failure) {
    error.failure = systemError(FileError{"rename", EEXIST, file.string()});
  }
  return error;
}

Expected<void, DefaultsError> PreferencesFolder::write(std::string_view domain,
                                                       const PropertyListDictionary& values) {
  Bytes xml = propertyListXml(PropertyList(values));
  fs::path file = fileFor(domain);
  if (auto written = writer_.writeAtomically(file, xml, 0600); !written) {
    return unexpected(DefaultsError{
        DefaultsErrorKind::writeFailed, std::string(domain), systemError(written.error()), {}});
  }
  return {};
}

Expected<void, DefaultsError> PreferencesFolder::remove(std::string_view domain) {
  fs::path file = fileFor(domain);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return unexpected(errorOf(DefaultsErrorKind::writeFailed, domain, "unlink", file, errno));
  }
  return {};
}

}  // namespace lumaro::platform
