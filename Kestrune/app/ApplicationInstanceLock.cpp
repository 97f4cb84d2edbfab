#include "Kestrune/app/ApplicationInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Foundation/SystemError.h"
#include "Platform/paths/ApplicationPaths.h"

namespace kestrune {

namespace {

constexpr const char* kInstanceLockFileName = ".app-instance.lock";

// The lock file, made when missing; a link there is not followed.
lumaro::FileDescriptor openLockFile(const std::filesystem::path& lockFile) {
  return lumaro::FileDescriptor(
      ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

// A file this user may not open (another user's, as a run under sudo leaves it) or a link: in
// the user's own folder it is replaced.
bool isReplaceable(int error) {
  return error == EACCES || error == EPERM || error == ELOOP;
}

// Replaces the lock file and opens the new one, while holding a lock on the folder: copies
// starting at the same moment would otherwise each remove the file another one has just made
// and locked, and both run. Under that lock the file is looked at again, so only one copy
// replaces it and the others open the new one. errno tells why when it fails.
lumaro::FileDescriptor replaceLockFile(const std::filesystem::path& lockFile) {
  lumaro::FileDescriptor folder(
      ::open(lockFile.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isValid()) {
    return {};
  }
  while (::flock(folder.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      return {};
    }
  }
  lumaro::FileDescriptor file = openLockFile(lockFile);
  if (!file.isValid() && isReplaceable(errno)) {
    const int refused = errno;
    if (::unlink(lockFile.c_str()) != 0) {
      errno = refused;
      return {};
    }
    file = openLockFile(lockFile);
  }
  const int error = errno;
  ::flock(folder.get(), LOCK_UN);
  errno = error;
  return file;
}

}  // namespace

std::optional<std::filesystem::path> ApplicationInstanceLock::defaultLockURL(
    const lumaro::platform::ApplicationPaths& paths) {
  auto folder = paths.supportFolder();
  if (!folder) {
    return std::nullopt;
  }
  return *folder / kInstanceLockFileName;
}

ApplicationInstanceLock::Acquisition ApplicationInstanceLock::acquire(
    const std::filesystem::path& lockFile) {
  if (auto made = lumaro::platform::createPrivateFolder(lockFile.parent_path()); !made) {
    return Unavailable{"create_directory domain=" + std::string(lumaro::kPosixErrorDomain) +
                       " code=" + std::to_string(made.error().code)};
  }
  lumaro::FileDescriptor file = openLockFile(lockFile);
  if (!file.isValid() && isReplaceable(errno)) {
    file = replaceLockFile(lockFile);
  }
  if (!file.isValid()) {
    return Unavailable{"open errno=" + std::to_string(errno)};
  }
  // A file an earlier run or another tool left with other permissions is made private again.
  ::fchmod(file.get(), 0600);
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
    return ApplicationInstanceLock(std::move(file));
  }
  const int error = errno;
  file.reset();
  if (error == EWOULDBLOCK) {
    return HeldByAnotherInstance{};
  }
  return Unavailable{"flock errno=" + std::to_string(error)};
}

ApplicationInstanceLock& ApplicationInstanceLock::operator=(
    ApplicationInstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
  }
  return *this;
}

ApplicationInstanceLock::~ApplicationInstanceLock() {
  release();
}

void ApplicationInstanceLock::release() {
  if (file_.isValid()) {
    ::flock(file_.get(), LOCK_UN);
    file_.reset();
  }
}

}  // namespace kestrune
