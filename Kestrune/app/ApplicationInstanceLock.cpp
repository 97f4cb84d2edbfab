#include "Kestrune/app/ApplicationInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "Foundation/SystemError.h"
#include "Platform/paths/ApplicationPaths.h"

namespace kestrune {

namespace {

constexpr const char* kInstanceLockFileName = ".app-instance.lock";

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
  // A link is followed as the file itself would be: the lock names whatever file is there.
  lumaro::FileDescriptor file(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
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
