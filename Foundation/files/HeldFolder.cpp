#include "Foundation/files/HeldFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "Foundation/files/FileSteps.h"

namespace lumaro {

namespace fs = std::filesystem;

using file_steps::failure;

namespace {

// One name of an entry in a folder: never a way up, across or into another folder.
bool isEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Opens the folder `name` at `at` without following a link. The kernel reports a link there as
// no folder (ENOTDIR); it is told apart as a link (ELOOP).
int openFolderAt(int at, const char* name) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) {
    struct stat info {};
    if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      errno = ELOOP;
    } else {
      errno = ENOTDIR;
    }
  }
  return fd;
}

}  // namespace

fs::path plainPath(const fs::path& path) {
  fs::path plain = path.lexically_normal();
  if (!plain.has_filename() && plain.has_relative_path()) {
    plain = plain.parent_path();
  }
  return plain;
}

HeldFolder::HeldFolder(fs::path path, FileDescriptor descriptor)
    : path_(std::move(path)), descriptor_(std::move(descriptor)) {}

Expected<HeldFolder, FileError> HeldFolder::open(const fs::path& path) {
  const fs::path plain = plainPath(path);
  FileDescriptor fd(openFolderAt(AT_FDCWD, plain.c_str()));
  if (!fd.isValid()) {
    return failure("open", plain);
  }
  return HeldFolder(plain, std::move(fd));
}

Expected<HeldFolder, FileError> HeldFolder::folder(std::string_view name) const {
  const fs::path path = path_ / name;
  if (!isEntryName(name)) {
    return failure("open", path, EINVAL);
  }
  FileDescriptor fd(openFolderAt(descriptor(), std::string(name).c_str()));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  return HeldFolder(path, std::move(fd));
}

Expected<HeldFolder, FileError> HeldFolder::duplicate() const {
  FileDescriptor fd(::fcntl(descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!fd.isValid()) {
    return failure("dup", path_);
  }
  return HeldFolder(path_, std::move(fd));
}

Expected<struct stat, FileError> HeldFolder::status() const {
  struct stat info {};
  if (::fstat(descriptor(), &info) != 0) {
    return failure("fstat", path_);
  }
  return info;
}

Expected<struct stat, FileError> HeldFolder::status(std::string_view name) const {
  struct stat info {};
  if (!isEntryName(name)) {
    return failure("lstat", path_ / name, EINVAL);
  }
  if (::fstatat(descriptor(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure("lstat", path_ / name);
  }
  return info;
}

Expected<std::vector<std::string>, FileError> HeldFolder::entryNames() const {
  // A descriptor of its own, so the listing starts at the first entry.
  const int listed = ::openat(descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) {
    return failure("opendir", path_);
  }
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listed), &::closedir);
  if (!directory) {
    const int code = errno;
    ::close(listed);
    return failure("opendir", path_, code);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* item = ::readdir(directory.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  if (errno != 0) {
    return failure("readdir", path_);
  }
  return names;
}

Expected<void, FileError> HeldFolder::makeFolder(std::string_view name, mode_t mode) const {
  const fs::path path = path_ / name;
  if (!isEntryName(name)) {
    return failure("mkdir", path, EINVAL);
  }
  const std::string entry(name);
  if (::mkdirat(descriptor(), entry.c_str(), mode) != 0) {
    return failure("mkdir", path);
  }
  // mkdir leaves out what the umask masks; the mode is set whole, on the folder just made.
  FileDescriptor made(openFolderAt(descriptor(), entry.c_str()));
  if (!made.isValid()) {
    return failure("open", path);
  }
  if (::fchmod(made.get(), mode) != 0) {
    return failure("chmod", path);
  }
  return {};
}

Expected<FileDescriptor, FileError> HeldFolder::openFile(std::string_view name, int flags) const {
  const fs::path path = path_ / name;
  if (!isEntryName(name)) {
    return failure("open", path, EINVAL);
  }
  FileDescriptor fd(
      ::openat(descriptor(), std::string(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isValid()) {
    return failure("open", path);
  }
  return fd;
}

Expected<Bytes, FileError> HeldFolder::readRegularFile(std::string_view name,
                                                       std::size_t limit) const {
  auto fd = openFile(name, O_RDONLY | O_NONBLOCK);
  if (!fd) {
    return Unexpected<FileError>(fd.error());
  }
  return file_steps::readOpenRegularFile(fd->get(), path_ / name, limit);
}

Expected<void, FileError> HeldFolder::writeAtomically(std::string_view name,
                                                      std::span<const std::uint8_t> contents,
                                                      mode_t mode) const {
  if (!isEntryName(name)) {
    return failure("open", path_ / name, EINVAL);
  }
  return file_steps::writeAndReplace(TemporaryFile::createIn(descriptor(), path_, name, mode),
                                     contents);
}

Expected<void, FileError> HeldFolder::changeOwner(std::string_view name, uid_t owner,
                                                  gid_t group) const {
  const fs::path path = path_ / name;
  if (!isEntryName(name)) {
    return failure("chown", path, EINVAL);
  }
  if (::fchownat(descriptor(), std::string(name).c_str(), owner, group, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure("chown", path);
  }
  return {};
}

Expected<void, FileError> HeldFolder::moveEntry(std::string_view name,
                                                const HeldFolder& destination,
                                                std::string_view newName) const {
  const fs::path path = destination.path() / newName;
  if (!isEntryName(name) || !isEntryName(newName)) {
    return failure("rename", path, EINVAL);
  }
  if (::renameat2(descriptor(), std::string(name).c_str(), destination.descriptor(),
                  std::string(newName).c_str(), RENAME_NOREPLACE) != 0) {
    return failure("rename", path);
  }
  ::fsync(destination.descriptor());
  ::fsync(descriptor());
  return {};
}

Expected<void, FileError> HeldFolder::removeFile(std::string_view name) const {
  const fs::path path = path_ / name;
  if (!isEntryName(name)) {
    return failure("unlink", path, EINVAL);
  }
  if (::unlinkat(descriptor(), std::string(name).c_str(), 0) != 0) {
    return failure("unlink", path);
  }
  return {};
}

void HeldFolders::hold(HeldFolder folder) {
  folders_.push_back(std::move(folder));
}

Expected<HeldFolder, FileError> HeldFolders::folder(const fs::path& path) const {
  const fs::path wanted = plainPath(path);
  const HeldFolder* nearest = nullptr;
  fs::path rest;
  for (const HeldFolder& held : folders_) {
    fs::path relative = wanted.lexically_relative(held.path());
    if (relative.empty() || *relative.begin() == "..") {
      continue;
    }
    if (!nearest || relative.native().size() < rest.native().size()) {
      nearest = &held;
      rest = std::move(relative);
    }
  }
  if (!nearest) {
    return failure("open", wanted, EPERM);
  }
  auto reached = nearest->duplicate();
  for (const fs::path& name : rest) {
    if (!reached) {
      break;
    }
    if (name != ".") {
      reached = reached->folder(name.native());
    }
  }
  return reached;
}

Expected<void, FileError> HeldFolders::writeAtomically(const fs::path& path,
                                                       std::span<const std::uint8_t> contents,
                                                       mode_t mode) {
  const fs::path file = plainPath(path);
  auto folder = this->folder(file.parent_path());
  if (!folder) {
    return Unexpected<FileError>(folder.error());
  }
  return folder->writeAtomically(file.filename().native(), contents, mode);
}

}  // namespace lumaro
